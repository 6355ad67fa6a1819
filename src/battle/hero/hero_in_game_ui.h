#pragma once
// The bars that follow the hero: health and energy ("overheat"), plus the ground marker
// under the current target. Bars are world objects scaled along their local x by the
// fraction they show; the health bar's material carries "_hp" so it shows one segment
// per 100 health.
#include "platform/engine.h"

namespace ts {

class HeroInGameUI : public Behaviour<HeroInGameUI> {
 public:
  /// Fill objects scaled along x; their parents hold the backgrounds.
  Ref<Transform> healthBar;
  Ref<Transform> overheatBar;
  Ref<Transform> targetMarker;
  /// From the hero's position to the bars' position.
  Vector3 offsetHealthBar{0, 17.5f, -10};
  /// What the bars follow (set by the hero at its start).
  Ref<Transform> followed;
  /// Turn the bars to face the main camera every frame.
  bool faceCamera = true;

  void RefreshHealth(float percent);
  void RefreshOverheat(float percent);
  void LateUpdate() override;
};

}  // namespace ts
