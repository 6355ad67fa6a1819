#pragma once
// The rewards of a battle scene: the level display and perk window, the drop-bonus
// manager with its pickups and chest, and the hero's drone template; plus the bot
// pilot's share of them (choosing perks, fetching pickups).
#include <string>
#include <vector>

#include "battle/core/level_def.h"
#include "battle/rewards/perks.h"
#include "battle/rewards/rewards_content.h"
#include "platform/engine.h"

namespace ts {

class HeroTank;

/// Builds the rewards objects into the running level scene `nameScene`.
void BuildRewards(Engine& engine, const RewardsContent& content, const std::string& nameScene);
/// Registers the "rewards" level build hook (phase rewards: after the wave spawner, before
/// the skill buttons). `content` must outlive the scenes' use.
void AddRewardsToLevelScenes(LevelScenes& levels, const RewardsContent& content);

/// The bot pilot's part in the rewards (see RewardsBot), on an object of its own.
void InstallRewardsBot(Engine& engine, const RewardsContent& content);
/// " hero_level=L perks=P drops=D chests=C pickups=K" of the running battle, for RESULT lines.
std::string RewardsResultKeys();

/// Gives the spawned hero the drone template once it exists (the hero is spawned after
/// the scene's objects are built).
class RewardsLink : public Behaviour<RewardsLink> {
 public:
  Ref<GameObject> droneHeroPrefab;
  void Update() override;
};

/// The bot pilot's part in the rewards. With the perk window open it takes the offered
/// perk that comes first in `preference` (an offered perk not listed comes after every
/// listed one; ties go to the leftmost card). While the battle runs it drives to the
/// closest waiting pickup in sight when the way there is on the navigation mesh, short,
/// and no enemy stands near the pickup or the hero; otherwise the bot pilot's own
/// steering stands.
class RewardsBot : public Behaviour<RewardsBot> {
 public:
  std::vector<std::string> preference;
  float sightRadius = 16;     // how far from the hero a pickup is noticed
  float enemyClearance = 7;   // no enemy this close to the pickup
  float heroClearance = 5;    // nor to the hero
  float maxPathFactor = 1.6f; // path length over straight distance
  int perksChosen = 0;
  int pickupsSought = 0;

  void Update() override;
  void LateUpdate() override;
  /// Index in the offer of the perk to take; -1 for an empty offer.
  int ChoosePerk() const;

 private:
  Ref<Transform> goal_;
  Ref<LevelUpButton> button_;
};

}  // namespace ts
