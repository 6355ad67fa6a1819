#pragma once
// The gold and gem counters and the availability badge: they write their numbers into
// text widgets and show or hide plain objects.
#include <string>

#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "profile/profile_views.h"

namespace ts {

/// Shows inventory.gold in the text on its own object.
class GoldText : public Behaviour<GoldText>, public ProfileView {
 public:
  Text* txt = nullptr;  // taken from the own object on the first frame
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::GoldText; }
  void RefreshProfileView() override;
};

/// Shows inventory.gems in the text on its own object.
class GemsText : public Behaviour<GemsText>, public ProfileView {
 public:
  Text* txt = nullptr;
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::GemsText; }
  void RefreshProfileView() override;
};

/// The top panel with both numbers.
class TopPanelGoldGems : public Behaviour<TopPanelGoldGems>, public ProfileView {
 public:
  Ref<Text> textCountGold;
  Ref<Text> textCountGems;
  Ref<GameObject> imgIconGold, imgPlusGold, imgIconGems, imgPlusGems;  // authored pictures
  void Start() override { RefreshProfileView(); }
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::TopPanel; }
  void RefreshProfileView() override;
};

/// A badge that lights when some tank can be upgraded, or shows the inventory count.
class AvailableSomething : public Behaviour<AvailableSomething>, public AvailabilityBadge {
 public:
  bool checkUpgradeTank = false;
  bool checkBuyChest = false;
  bool checkInventory = false;
  Ref<GameObject> viewAvailableUpgradeTank;
  Ref<GameObject> viewAvailableBuyChest;  // never shown
  Ref<GameObject> viewAvailableInventory;
  Ref<Text> textInventoryCount;
  void Start() override { Refresh(); }
  void Refresh() override;
};

}  // namespace ts
