#pragma once
// What the profile calls on the screens when its numbers change. The screens' components
// implement these (the counters and badges in screens/menu/currency_views.h); the profile
// knows only these interfaces and finds them in the loaded scenes, so a screen that is not
// open is simply not refreshed.
namespace ts {

/// Counters and purchase buttons that show gold, gems or affordability. `RefreshView`
/// refreshes them in the order of their kind.
enum class ProfileViewKind { GoldText = 0, GemsText = 1, GoldPurchaseButton = 2, ChestPurchaseButton = 3, TopPanel = 4 };

class ProfileView {
 public:
  virtual ~ProfileView() = default;
  virtual ProfileViewKind profileViewKind() const = 0;
  /// Re-read the numbers from PlayerManager::instance.
  virtual void RefreshProfileView() = 0;
};

/// An availability badge (AvailableSomething).
class AvailabilityBadge {
 public:
  virtual ~AvailabilityBadge() = default;
  virtual void Refresh() = 0;
};

/// The garage page: re-reads the selected tank's figures.
class GarageScreenView {
 public:
  virtual ~GarageScreenView() = default;
  virtual void RefreshParams() = 0;
};

/// The garage's tank list: re-orders its cells to the garage order.
class GarageTankListView {
 public:
  virtual ~GarageTankListView() = default;
  virtual void SortCells() = 0;
};

}  // namespace ts
