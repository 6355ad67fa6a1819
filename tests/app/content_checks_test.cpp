// `content check` over broken copies of the shipped content: each break is found, named
// by file and JSON path, and the game refuses to start on it too.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "content/content_check.h"
#include "platform/files.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The tests copy the shipped content to a temporary folder, change it there through Read and
// Write, and expect the checks to name the file and JSON path of the break. Most call
// AllContentChecks in the test process with string streams for its output; the last two start the
// game itself against the changed copy. The navmesh cache test is one long sequence in which each
// start depends on the files the earlier starts left in the same data folder, so its steps cannot
// be reordered.
Json Read(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}
// The unnamed stream closes at the end of the statement, so the file is complete before a check
// opens it.
void Write(const fs::path& p, const Json& j) { std::ofstream(p) << j.dump(2); }

/// A copy of the shipped content.
void CopyContent(const fs::path& to) {
  // The recursive option is needed for the subfolders, such as levels and arenas, and the target
  // may already exist.
  fs::copy(fs::path(TREADSTORM_SOURCE_DIR) / "data", to, fs::copy_options::recursive);
}

TEST(ContentCheck, EveryReferenceAndRequiredKeyIsChecked) {
  struct Case {
    const char* name;
    const char* file;
    // The edit changes the parsed document in place. operator[] on a Json that is not const adds a
    // missing key, which is how the unknown Ghost cards get in; a mistyped key would likewise be
    // added and leave the real value alone.
    std::function<void(Json&)> edit;
    // The message carries its own file name because the fault may be reported elsewhere than it
    // was made: one level too many in levels.json is reported against the loot tables of
    // chests.json.
    const char* message;  // file: at path
  } cases[] = {
      {"selected tank unknown", "new_player.json", [](Json& j) { j["garage"]["selectedPlayTankId"] = "NoSuchTank"; },
       "new_player.json: at /garage/selectedPlayTankId"},
      {"selected garage tank unknown", "new_player.json", [](Json& j) { j["garage"]["selectedGarageTankId"] = "Tank99"; },
       "new_player.json: at /garage/selectedGarageTankId"},
      {"cards of an unknown tank", "new_player.json", [](Json& j) { j["inventory"]["cards"]["Ghost"] = 3; },
       "new_player.json: at /inventory/cards/Ghost"},
      {"unknown chest", "new_player.json", [](Json& j) { j["inventory"]["chests"][0]["name"] = "Golden"; },
       "new_player.json: at /inventory/chests/0/name"},
      {"chest level without a loot table", "new_player.json", [](Json& j) { j["inventory"]["chests"][0]["level"] = 999; },
       "new_player.json: at /inventory/chests/0/level"},
      {"negative gold", "new_player.json", [](Json& j) { j["inventory"]["gold"] = -5; }, "new_player.json: at /inventory/gold"},
      {"negative gems", "new_player.json", [](Json& j) { j["inventory"]["gems"] = -1; }, "new_player.json: at /inventory/gems"},
      {"short price list", "upgrade_prices.json",
       [](Json& j) { j["tanksTypePriceForUpgrades"][1]["prices"].erase(j["tanksTypePriceForUpgrades"][1]["prices"].size() - 1); },
       "upgrade_prices.json: at /tanksTypePriceForUpgrades/1/prices"},
      {"short card counts", "upgrade_prices.json", [](Json& j) { j["countCardsForUpgrade"].erase(0); },
       "upgrade_prices.json: at /countCardsForUpgrade"},
      {"obstacle far outside", "arenas/outpost.json", [](Json& j) { j["obstacles"][0]["center"] = {400, 1.5, 8}; },
       "at /obstacles/0/center"},
      {"tank without health", "tanks.json", [](Json& j) { j["tanks"][2].erase("health"); }, "tanks.json: at /tanks/2/health"},
      {"tank without moveSpeed", "tanks.json", [](Json& j) { j["tanks"][0].erase("moveSpeed"); }, "tanks.json: at /tanks/0/moveSpeed"},
      {"tank without maxLevel", "tanks.json", [](Json& j) { j["tanks"][0].erase("maxLevel"); }, "tanks.json: at /tanks/0/maxLevel"},
      {"tank without skill1", "tanks.json", [](Json& j) { j["tanks"][0].erase("skill1"); }, "tanks.json: at /tanks/0/skill1"},
      {"tank without energy", "tanks.json", [](Json& j) { j["tanks"][0].erase("energy"); }, "tanks.json: at /tanks/0/energy"},
      {"tank without passiveSkills", "tanks.json", [](Json& j) { j["tanks"][0].erase("passiveSkills"); },
       "tanks.json: at /tanks/0/passiveSkills"},
      {"more levels than drop chest tables", "levels.json", [](Json& j) { j["levels"].push_back(j["levels"][0]); },
       "chests.json: at /chests/0/lootFromLevels"},
      {"a string for a number", "levels.json", [](Json& j) { j["levels"][0]["hpMultiplier"] = "@@"; }, "levels.json: at /levels/0/hpMultiplier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new copy, so breaks never add up and the reported problem can only
    // come from this edit.
    TempDir dir;
    CopyContent(dir.path());
    Json j = Read(dir.path() / c.file);
    c.edit(j);
    Write(dir.path() / c.file, j);
    std::ostringstream out, err;
    // The problem must arrive on the error stream; the text in out is not looked at.
    EXPECT_EQ(AllContentChecks().RunAll(dir.path(), out, err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// What a level may hold and what a player can play: caps on enemies at once and in
// all, levels that cannot be won or started as authored, and null for a number.
TEST(ContentCheck, RefusesLevelsAndTanksThatCannotBePlayedAsAuthored) {
  // Replaces the enemy list of one wave, in its first random container and first preset group. The
  // cases use it to set exact enemy counts without depending on the shipped ones.
  auto slots = [](Json& level, int wave, Json list) {
    level["waves"]["waves"][wave]["randomWavesContainer"][0]["presetGroups"][0]["presetGroup"] = std::move(list);
  };
  struct Case {
    const char* name;
    const char* file;
    std::function<void(Json&)> edit;
    // These messages go on past the path to the expectation, because one path can fail for several
    // reasons: a moveSpeed of 0 is a different problem from a missing one.
    const char* message;  // file: at path: expected ...
  } cases[] = {
      {"no waves", "levels/Level1.json", [](Json& j) { j["waves"]["waves"] = Json::array(); },
       "levels/Level1.json: at /waves/waves: expected a non-empty array of waves"},
      {"too many enemies in one wave", "levels/Level1.json",
       [&](Json& j) { slots(j, 0, Json::parse(R"([{"tank": "LineTank", "count": 150}, {"tank": "LineTank", "count": 150}])")); },
       "levels/Level1.json: at /waves/waves/0/randomWavesContainer/0: expected a preset of at most 200 enemies (the cap "
       "of one wave), found 300"},
      {"too many enemies in all", "levels/Level1.json",
       [&](Json& j) {
         // The wave is copied before the array is emptied in the next step; afterwards there would
         // be nothing left to copy.
         Json wave = j["waves"]["waves"][0];
         j["waves"]["waves"] = Json::array();
         for (int i = 0; i < 6; ++i) j["waves"]["waves"].push_back(wave);
         // Each wave gets 200 enemies, which is the most one wave may hold, so no single wave is
         // at fault. Five waves reach the limit of 1000 and the sixth makes 1200, which is why the
         // message names index 5.
         for (int i = 0; i < 6; ++i) slots(j, i, Json::parse(R"([{"tank": "LineTank", "count": 200}])"));
       },
       "levels/Level1.json: at /waves/waves/5: expected waves of at most 1000 enemies in all"},
      {"hero spawn off the ground", "levels/Level1.json", [](Json& j) { j["hero"]["spawn"] = {40, 0}; },
       "levels/Level1.json: at /hero/spawn: expected a hero spawn on the ground of the arena 'outpost'"},
      {"hero spawn in the border", "levels/Level1.json", [](Json& j) { j["hero"]["spawn"] = {0, -30}; },
       "levels/Level1.json: at /hero/spawn: expected a hero spawn on the ground"},
      {"empty prefab", "tanks.json", [](Json& j) { j["tanks"][0]["prefab"] = ""; },
       "tanks.json: at /tanks/0/prefab: expected a non-empty string"},
      {"prefab of another tank", "tanks.json", [](Json& j) { j["tanks"][1]["prefab"] = j["tanks"][0]["prefab"]; },
       "tanks.json: at /tanks/1/prefab: expected a hero template name of this tank only"},
      {"tank that does not move", "tanks.json", [](Json& j) { j["tanks"][0]["moveSpeed"] = 0; },
       "tanks.json: at /tanks/0/moveSpeed: expected a move speed above 0"},
      {"hero that does not move", "heroes.json", [](Json& j) { j["heroes"][0]["params"]["startMoveSpeed"] = 0; },
       "heroes.json: at /heroes/0/params/startMoveSpeed: expected a move speed above 0"},
      {"null for an optional number", "battle.json", [](Json& j) { j["gameManager"]["floatingText"]["rise"] = nullptr; },
       "battle.json: at /gameManager/floatingText/rise: expected a number, found null"},
      {"null for an optional integer", "tanks.json", [](Json& j) { j["tanks"][0]["passiveSkills"][0]["levelOpen"] = nullptr; },
       "tanks.json: at /tanks/0/passiveSkills/0/levelOpen: expected an integer, found null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyContent(dir.path());
    // The edit works on the parsed document, so the file has to be read first and written back
    // before the checks run; they read the folder and not this object.
    Json j = Read(dir.path() / c.file);
    c.edit(j);
    Write(dir.path() / c.file, j);
    std::ostringstream out, err;
    EXPECT_EQ(AllContentChecks().RunAll(dir.path(), out, err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST(ContentCheck, AnOverflowingNumberIsAContentError) {
  TempDir dir;
  CopyContent(dir.path());
  // 1e400 is beyond the largest double, about 1.8e308, so parsing itself fails and the error is
  // placed at the root instead of at hpMultiplier. It is written as raw text because a Json value
  // could not hold the number.
  std::ofstream(dir.path() / "levels.json") << R"({"levels": [{"nameScene": "A", "hpMultiplier": 1e400}]})";
  std::ostringstream out, err;
  EXPECT_EQ(AllContentChecks().RunAll(dir.path(), out, err), 1);
  EXPECT_NE(err.str().find("levels.json: at /: expected valid JSON"), std::string::npos) << err.str();
}

TEST(ContentCheck, EachPartRunsOnce) {
  std::set<std::string> names;
  // The checks are kept in a variable so that they outlive the loop over them.
  ContentChecks all = AllContentChecks();
  // insert returns false in second when the name is already in the set, so a check registered
  // twice fails here by name.
  for (const auto& c : all.checks()) EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
}

// Every run of the game loads all content first and refuses to start on a problem.
TEST(ContentCheck, TheGameRefusesToStartOnBrokenContent) {
  TempDir dir, data;
  CopyContent(dir.path());
  Json j = Read(dir.path() / "chests.json");
  j["chests"][0]["lootFromLevels"][0].erase("countGold");
  Write(dir.path() / "chests.json", j);
  // The three ways in are the headless game, the game that would open a window, and the demo; all
  // have to stop at the same problem.
  for (const char* args : {"--headless --frames 1", "--frames 1", "demo --headless --frames 1"}) {
    // With the display variables removed, the run without --headless cannot open a window on the
    // machine that runs the tests.
    ExecResult r = RunTreadstorm(std::string(args) + " --data-dir " + data.path().string(),
                                 "env -u DISPLAY -u WAYLAND_DISPLAY TREADSTORM_CONTENT_DIR=" + dir.path().string());
    EXPECT_EQ(r.code, 1) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("chests.json: at /chests/0/lootFromLevels/0/countGold"), std::string::npos) << args << "\n" << r.out;
    // The refusal has to come before a scene has run, so its summary must not appear.
    EXPECT_EQ(r.out.find("headless scene="), std::string::npos) << args;
  }
}

// The start-up check bakes the arenas into the navmesh cache the battles read (once the
// data folder is in use), and trusts a cache file only while it is intact and made for the
// arena as it is now.
TEST(ContentCheck, TheStartUpBakesComeFromTheNavmeshCacheWhileItMatches) {
  TempDir content, data;
  CopyContent(content.path());
  const std::string env = "TREADSTORM_CONTENT_DIR=" + content.path().string();
  // All starts below share this data folder and content folder; the cache carries over from one to
  // the next, which is what the test is about.
  const std::string args = "--headless --frames 1 --data-dir " + data.path().string();
  const fs::path cache = data.path() / "navmesh";
  // The first start makes the profile; a data folder in use takes the check's bakes.
  ExecResult first = RunTreadstorm(args, env);
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_FALSE(fs::exists(cache)) << "the first start writes nothing of the check";
  // The same command again: the profile now exists, so this start is the one that writes the
  // cache.
  first = RunTreadstorm(args, env);
  ASSERT_EQ(first.code, 0) << first.out;
  std::map<std::string, std::string> good;
  // The expected files are derived from the arena folder, one .navmesh file per arena with the
  // same stem, so a new arena is covered without a change here.
  for (const auto& e : fs::directory_iterator(content.path() / "arenas")) {
    const fs::path file = cache / (e.path().stem().string() + ".navmesh");
    ASSERT_TRUE(fs::exists(file)) << file;
    // The bytes are kept as the reference for the comparison after the repair.
    good[file.filename().string()] = ReadFile(file).value_or("");
  }
  // Damaged and stale files are found and baked again; the intact ones are read as they are.
  std::string outpost = good["outpost.navmesh"], canyon = good["canyon.navmesh"];
  // XOR with a value other than 0 is certain to change the byte, whatever it was, and the middle
  // of the file lies well past its start.
  outpost[outpost.size() / 2] ^= 0x5a;
  canyon[16] ^= 1;  // the key: made for other geometry
  // The three files are spoiled in different ways, by a flipped byte, a changed key and a cut to
  // 30 bytes, so that each message below can be tied to one cause.
  ASSERT_TRUE(WriteFileAtomic(cache / "outpost.navmesh", outpost));
  ASSERT_TRUE(WriteFileAtomic(cache / "canyon.navmesh", canyon));
  ASSERT_TRUE(WriteFileAtomic(cache / "docks.navmesh", good["docks.navmesh"].substr(0, 30)));
  ExecResult second = RunTreadstorm(args, env);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_NE(second.out.find("outpost.navmesh is damaged (checksum mismatch); baking it again"), std::string::npos) << second.out;
  // A wrong key is reported as stale and not as damaged, which keeps a changed arena apart from a
  // broken file.
  EXPECT_NE(second.out.find("canyon.navmesh is stale"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("docks.navmesh is damaged"), std::string::npos) << second.out;
  // Every file must again equal its first version byte for byte. For the repaired ones this also
  // demands that baking the same arena twice gives the same bytes.
  for (const auto& [name, bytes] : good) EXPECT_EQ(ReadFile(cache / name).value_or(""), bytes) << name;
  // A third start with nothing touched shows that the second one wrote its new bakes back;
  // otherwise the same files would be baked again now.
  ExecResult third = RunTreadstorm(args, env);
  ASSERT_EQ(third.code, 0) << third.out;
  EXPECT_EQ(third.out.find("baking it again"), std::string::npos) << third.out;

  // An arena changed after its cache was made is baked as it is now, and refused when its
  // spawn area has no ground under it.
  Json arena = Read(content.path() / "arenas" / "outpost.json");
  arena["areas"][0]["center"] = {0, -12};  // inside the crates
  // The area is shrunk to 1 by 1 as well as moved, so that it does not reach past the crates to
  // open ground.
  arena["areas"][0]["size"] = {1, 1};
  Write(content.path() / "arenas" / "outpost.json", arena);
  // The cache still holds the outpost file from the earlier starts, and its presence must not hide
  // the fault in the edited arena.
  ExecResult broken = RunTreadstorm(args, env);
  EXPECT_EQ(broken.code, 1) << broken.out;
  EXPECT_NE(broken.out.find("outpost.json: at /areas/0"), std::string::npos) << broken.out;
}

}  // namespace
}  // namespace ts::testing
