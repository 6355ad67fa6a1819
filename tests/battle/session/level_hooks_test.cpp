// The level build hooks: named, in a stated order, whatever order the subsystems
// register them in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "battle/core/level_def.h"
#include "battle/rewards/rewards_scene.h"
#include "battle/skills/button_skill.h"
#include "battle/waves/level_waves.h"
#include "profile/save_records.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Reads the hook names back in their stored order, so a test can compare that order with a stated
// one. One test fills two LevelScenes through the subsystems' own functions, in opposite orders;
// the other adds small hooks by hand and runs them against an engine, which is why it needs the
// fixture.
std::vector<std::string> Names(const LevelBuildHooks& h) {
  std::vector<std::string> out;
  for (const LevelBuildHook& x : h.hooks()) out.push_back(x.name);
  return out;
}

TEST(LevelBuildHooks, TheSubsystemsHooksRunInTheirPhasesWhateverTheRegistrationOrder) {
  LevelWaves waves;
  RewardsContent rewards;
  const std::vector<LevelInfo> infos;
  const std::vector<std::string> expected{"waves", "rewards", "skill buttons"};

  LevelScenes forward;
  AddWaveSpawnersToLevelScenes(forward, waves);
  AddRewardsToLevelScenes(forward, rewards);
  AddSkillButtonsToLevelScenes(forward, infos);
  EXPECT_EQ(Names(forward.buildHooks), expected);

  LevelScenes backward;
  AddSkillButtonsToLevelScenes(backward, infos);
  AddRewardsToLevelScenes(backward, rewards);
  AddWaveSpawnersToLevelScenes(backward, waves);
  EXPECT_EQ(Names(backward.buildHooks), expected);
}

class LevelBuildHooksRun : public EngineFixture {};

TEST_F(LevelBuildHooksRun, ANameIsTakenOnceAndOnePhaseRunsByName) {
  LevelBuildHooks hooks;
  std::vector<std::string> ran;
  // Takes s by value because the returned hook outlives this call, and ran by reference so that
  // Run writes into the test's vector.
  auto note = [&](std::string s) { return [&ran, s](Engine&, const LevelSceneDef&) { ran.push_back(s); }; };
  hooks.Add("skill buttons", LevelBuildPhase::skills, note("skills"));
  hooks.Add("zebra", LevelBuildPhase::waves, note("zebra"));
  hooks.Add("alpha", LevelBuildPhase::waves, note("alpha"));
  // A null function must neither throw here nor break Run; it leaves no entry in ran.
  hooks.Add("empty", LevelBuildPhase::rewards, nullptr);
  EXPECT_THROW(hooks.Add("alpha", LevelBuildPhase::skills, note("again")), std::invalid_argument);
  EXPECT_TRUE(hooks.Has("alpha"));
  EXPECT_FALSE(hooks.Has("beta"));
  LevelSceneDef def;
  hooks.Run(*engine, def);
  // Within the waves phase alpha comes before zebra, though zebra was added first.
  EXPECT_EQ(ran, (std::vector<std::string>{"alpha", "zebra", "skills"})) << "the refused hook replaced nothing";
}

}  // namespace
}  // namespace ts::testing
