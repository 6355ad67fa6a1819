#pragma once
// The gold and gem counters and the availability badge. They show their numbers through
// a TextTarget (the widget layer's text) and show or hide plain objects.
#include <string>

#include "platform/engine.h"
#include "profile/profile_views.h"

namespace ts {

/// Shows inventory.gold in the text on its own object.
class GoldText : public Behaviour<GoldText>, public ProfileView {
 public:
  TextTarget* txt = nullptr;  // taken from the own object on the first frame
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::GoldText; }
  void RefreshProfileView() override;
};

/// Shows inventory.gems in the text on its own object.
class GemsText : public Behaviour<GemsText>, public ProfileView {
 public:
  TextTarget* txt = nullptr;
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::GemsText; }
  void RefreshProfileView() override;
};

/// The top panel with both numbers; the texts are objects carrying a TextTarget.
class TopPanelGoldGems : public Behaviour<TopPanelGoldGems>, public ProfileView {
 public:
  Ref<GameObject> textCountGold;
  Ref<GameObject> textCountGems;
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
  Ref<GameObject> textInventoryCount;  // carries a TextTarget
  void Start() override { Refresh(); }
  void Refresh() override;
};

/// The TextTarget on an object, or nullptr.
TextTarget* FindText(GameObject* obj);

}  // namespace ts
