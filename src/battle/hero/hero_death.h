#pragma once
// The moment the hero dies: what stays on the spot until the result panel, and a short
// slow-down of the battle so the player sees the tank go.
//
// The wreck is the hero's own hull and turret meshes, copied into a plain object (no
// collider, no behaviour) in the dead tank's pose and darkened. It is a stand-in: a
// generator of wreck pieces can replace `LeaveHeroWreck` without touching its caller.
#include "platform/color.h"
#include "platform/engine.h"

namespace ts {

class HeroTank;

/// Slows the battle's clock at once and brings it back to full speed over `slowSeconds`
/// of real time, unless something else (a pause, a panel) sets the clock meanwhile;
/// then it lets go and touches the clock no more.
class HeroDeathMoment : public Behaviour<HeroDeathMoment> {
 public:
  float slowScale = 0.3f;    // [Limit: 0 < x <= 1] the clock's speed at the death
  float slowSeconds = 1.2f;  // real seconds back to full speed

  void Start() override;
  void Update() override;
  /// Whether it still drives the clock.
  bool active() const { return active_; }

 private:
  void Apply(float scale);
  float elapsed_ = 0;
  float set_ = 1;
  bool active_ = false;
};

/// Darkens a colour for the wreck: the hue stays readable, the light is gone.
Color WreckColor(Color c);

/// Leaves "HeroWreck" where `hero` stands: its visible tank meshes in their world poses,
/// darkened, a HeroDeathMoment, and the battle camera held on it. Returns the wreck.
GameObject* LeaveHeroWreck(HeroTank& hero);

}  // namespace ts
