#pragma once
// A program that plays the hero like a fair player: it keeps moving, keeps its distance
// from groups, goes round obstacles along the navigation mesh, steps out of the line of
// incoming shots and fights the closest enemies, keeping them in its gun's reach.
//
// It reads only what a player sees on screen: the enemies the camera shows, the enemy
// shots around the hero, the hero's own bars, the arrows at the screen edge that point
// at enemies out of view, and the arena. With no enemy in view it follows the biggest
// (nearest) arrow; with none either it patrols the middle. It never looks at what the
// waves will bring. Its wish goes into `joystickDir`; the shooting is started
// once, as the attack area does, and the hero's auto-aim picks the targets.
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/random.h"

namespace ts {

class HeroTank;
class HeroInGameUI;

class BotPilot : public Behaviour<BotPilot> {
 public:
  /// Half extents (x, z) of what the camera shows around the hero, where the battle has
  /// no camera.
  Vector2 viewHalfExtents{21, 12};
  float decisionInterval = 0.2f;  // seconds between two choices of a goal
  float preferredRange = 11;      // from the closest enemy
  float lookAhead = 4;            // how far a candidate step reaches
  uint64_t seed = 1;

  void Start() override;
  void Update() override;

  /// Enemies and shots the bot sees this moment (for tests).
  int visibleEnemies() const { return visibleEnemies_; }
  /// Telegraphed dashes and strike warnings the last decision steered clear of.
  int dangers() const { return dangers_; }
  Vector3 goal() const { return goal_; }
  /// Heading for an off-screen enemy's arrow (for tests).
  bool hunting() const { return hunting_; }

 private:
  void Decide(HeroTank& hero);
  Vector3 Steer(HeroTank& hero) const;
  /// `dir`, or a sidestep when it leads into flames seen at the last decision.
  Vector3 AroundFlames(Vector3 pos, Vector3 dir) const;
  bool Hunt(const HeroInGameUI& hud, Vector3 pos);
  bool OnScreen(Vector3 heroPos, Vector3 p) const;

  Rng rng_;
  float nextDecision_ = 0;
  Vector3 goal_;
  Vector3 lastDir_;
  /// Flaming fire traps seen at the last decision: ground centre and half extents.
  std::vector<std::pair<Vector3, Vector2>> flames_;
  bool hasGoal_ = false;
  bool startedShooting_ = false;
  bool hunting_ = false;
  int visibleEnemies_ = 0;
  int dangers_ = 0;
  float orbitSign_ = 1;
  float nextOrbitFlip_ = 0;
};

}  // namespace ts
