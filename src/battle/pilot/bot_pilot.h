#pragma once
// A program that plays the hero like a fair player: it keeps moving, keeps its distance
// from groups, goes round obstacles along the navigation mesh, steps out of the line of
// incoming shots and fights the closest enemies, keeping them in its gun's reach.
//
// It reads only what a player sees on screen: the enemies and enemy shots within the
// camera's view around the hero, the hero's own bars, and the arena. It never looks at
// what the waves will bring. Its wish goes into `joystickDir`; the shooting is started
// once, as the attack area does, and the hero's auto-aim picks the targets.
#include <vector>

#include "platform/engine.h"
#include "platform/random.h"

namespace ts {

class HeroTank;

class BotPilot : public Behaviour<BotPilot> {
 public:
  /// Half extents (x, z) of what the camera shows around the hero.
  Vector2 viewHalfExtents{21, 12};
  float decisionInterval = 0.2f;  // seconds between two choices of a goal
  float preferredRange = 11;      // from the closest enemy
  float lookAhead = 4;            // how far a candidate step reaches
  uint64_t seed = 1;

  void Start() override;
  void Update() override;

  /// Enemies and shots the bot sees this moment (for tests).
  int visibleEnemies() const { return visibleEnemies_; }
  Vector3 goal() const { return goal_; }

 private:
  void Decide(HeroTank& hero);
  Vector3 Steer(HeroTank& hero) const;
  bool OnScreen(Vector3 heroPos, Vector3 p) const;

  Rng rng_;
  float nextDecision_ = 0;
  Vector3 goal_;
  Vector3 lastDir_;
  bool hasGoal_ = false;
  bool startedShooting_ = false;
  int visibleEnemies_ = 0;
  float orbitSign_ = 1;
  float nextOrbitFlip_ = 0;
};

}  // namespace ts
