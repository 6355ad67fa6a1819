// `content check` over broken chest tables: each break is named by file and JSON path.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands.h"
#include "content/content_check.h"
#include "loot/loot_content_check.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Parsing throws when the file cannot be read or is malformed, which fails the calling test. The
// ordered type keeps the keys in file order when a case writes them back.
Json Read(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

/// Index of the shipped definition of a chest type.
size_t IndexOf(const Json& chests, const char* type) {
  for (size_t i = 0; i < chests["chests"].size(); ++i)
    if (chests["chests"][i]["typeChest"] == type) return i;
  // A non-fatal failure: the test is marked as failed but goes on with index 0.
  ADD_FAILURE() << "no " << type << " chest in the shipped data";
  return 0;
}

TEST(ChestContentCheck, TheShippedTablesCoverEveryLevelOfEveryOpenedChest) {
  const fs::path data = fs::path(TREADSTORM_SOURCE_DIR) / "data";
  EXPECT_NO_THROW(CheckChestContent(data));
  const Json chests = Read(data / "chests.json");
  // Drop is looked up by level index and the others by level number, so with five levels Drop
  // needs 5 tables and the others 6, the one at 0 included.
  const size_t levels = Read(data / "levels.json")["levels"].size();
  EXPECT_GE(chests["chests"][IndexOf(chests, "Drop")]["lootFromLevels"].size(), levels);  // indexes 0..levels-1
  for (const char* type : {"Hours4", "Hours12", "Buy"})
    EXPECT_GT(chests["chests"][IndexOf(chests, type)]["lootFromLevels"].size(), levels) << type;  // numbers 1..levels
  std::ostringstream out, err;
  // Runs all registered checks over the shipped data and prints the collected errors if one of
  // them objects.
  EXPECT_EQ(AllContentChecks().RunAll(data, out, err), 0) << err.str();
}

TEST(ChestContentCheck, EachBrokenTableIsNamedByFileAndPath) {
  const Json shipped = Read(fs::path(TREADSTORM_SOURCE_DIR) / "data/chests.json");
  const size_t drop = IndexOf(shipped, "Drop"), hours4 = IndexOf(shipped, "Hours4"), hours12 = IndexOf(shipped, "Hours12"),
               buy = IndexOf(shipped, "Buy");
  // Builds the start of the expected message. Cases that end at the path match whatever reason
  // follows it, because the test searches for a substring.
  auto at = [](size_t chest, const std::string& rest) {
    return "chests.json: at /chests/" + std::to_string(chest) + rest;
  };
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    std::string message;
  };
  Case cases[] = {
      {"no Hours4 chest", [&](Json& j) { j["chests"].erase(hours4); },
       "chests.json: at /chests: expected a chest definition with typeChest \"Hours4\""},
      {"no Buy chest", [&](Json& j) { j["chests"].erase(buy); },
       "chests.json: at /chests: expected a chest definition with typeChest \"Buy\""},
      {"a definition without tables", [&](Json& j) { j["chests"][hours12]["lootFromLevels"] = Json::array(); },
       at(hours12, "/lootFromLevels: expected at least one loot table")},
      {"a free chest short of the last level number",
       [&](Json& j) {
         // Dropping one table breaks the rule only while the shipped chest has exactly one more
         // table than there are levels. If spare tables are added to the data, this case has to
         // remove more.
         auto& l = j["chests"][hours4]["lootFromLevels"];
         l.erase(l.size() - 1);
       },
       at(hours4, "/lootFromLevels")},
      {"drop tables short of the last level index",
       [&](Json& j) {
         // The same holds here, except that Drop needs just as many tables as there are levels.
         auto& l = j["chests"][drop]["lootFromLevels"];
         l.erase(l.size() - 1);
       },
       at(drop, "/lootFromLevels")},
      {"a negative weight", [&](Json& j) { j["chests"][drop]["lootFromLevels"][2]["weightRare"] = -1; },
       at(drop, "/lootFromLevels/2/weightRare")},
      {"minGems above maxGems",
       [&](Json& j) {
         // Both bounds are set, so the case does not depend on the shipped values. The error is
         // expected at maxGems, not at minGems.
         j["chests"][buy]["lootFromLevels"][0]["minGems"] = 9;
         j["chests"][buy]["lootFromLevels"][0]["maxGems"] = 3;
       },
       at(buy, "/lootFromLevels/0/maxGems")},
      {"a chance above 100", [&](Json& j) { j["chests"][drop]["lootFromLevels"][0]["chancePercentage"] = 101; },
       at(drop, "/lootFromLevels/0/chancePercentage")},
      {"a negative chance", [&](Json& j) { j["chests"][hours12]["lootFromLevels"][4]["chancePercentage"] = -5; },
       at(hours12, "/lootFromLevels/4/chancePercentage")},
      {"an unknown guaranteed rarity",
       [&](Json& j) { j["chests"][drop]["lootFromLevels"][1]["guaranteedRarityCards"] = {"Rare", "Mythic"}; },
       at(drop, "/lootFromLevels/1/guaranteedRarityCards/1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The whole data directory is copied because RunAll checks the other files as well, and a
    // fresh directory keeps the cases apart.
    fs::copy(fs::path(TREADSTORM_SOURCE_DIR) / "data", dir.path(), fs::copy_options::recursive);
    Json j = shipped;
    c.edit(j);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the checks read it.
    std::ofstream(dir.path() / "chests.json") << j.dump(2);
    std::ostringstream out, err;
    EXPECT_EQ(AllContentChecks().RunAll(dir.path(), out, err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST(ChestContentCheck, TablesMustReachTheLevelsAChestIsOpenedAt) {
  // The tables keep their default values, so only their number can decide the outcome.
  auto chest = [](TypeChest type, size_t tables) {
    ChestInfo c;
    c.typeChest = type;
    c.lootFromLevels.resize(tables);
    return c;
  };
  struct Case {
    const char* name;
    std::vector<ChestInfo> chests;
    const char* expectPath;  // nullptr: passes
  };
  using T = TypeChest;
  // Five levels have indexes 0 to 4 and numbers 1 to 5. The third case puts Drop second to show
  // that the path follows the position in the list, not the type, and the last shows that an
  // Unknown chest needs a table too.
  Case cases[] = {
      {"five levels: drop 5, the others 6",
       {chest(T::Drop, 5), chest(T::Hours4, 6), chest(T::Hours12, 6), chest(T::Buy, 6)},
       nullptr},
      {"Buy at 5 misses level number 5",
       {chest(T::Drop, 5), chest(T::Hours4, 6), chest(T::Hours12, 6), chest(T::Buy, 5)},
       "/chests/3/lootFromLevels"},
      {"drop at 4 misses level index 4",
       {chest(T::Hours4, 6), chest(T::Drop, 4), chest(T::Hours12, 6), chest(T::Buy, 6)},
       "/chests/1/lootFromLevels"},
      {"an extra Unknown chest without tables",
       {chest(T::Drop, 5), chest(T::Hours4, 6), chest(T::Hours12, 6), chest(T::Buy, 6), chest(T::Unknown, 0)},
       "/chests/4/lootFromLevels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CheckChestTables(c.chests, 5);
      // Reached only if nothing was thrown, so a case that expects an error fails here when the
      // tables are accepted.
      EXPECT_EQ(c.expectPath, nullptr);
    } catch (const ContentError& e) {
      ASSERT_NE(c.expectPath, nullptr) << e.what();
      EXPECT_EQ(e.file(), "chests.json");
      EXPECT_EQ(e.path(), c.expectPath);
    }
  }
}

}  // namespace
}  // namespace ts::testing
