// The rewards tables as authored: the shipped file loads, and each kind of bad entry is
// refused with the file and the JSON path.
#include <gtest/gtest.h>

#include <string>

#include "battle/rewards/rewards_content.h"
#include "content/json_reader.h"

namespace ts::testing {
namespace {

// Checks the rewards tables from both sides: the shipped file must load with its expected shape,
// and a small valid document must be refused once a single entry in it is spoiled. The first test
// also looks at how a level's own table combines with the defaults, where Level1 sets its weapon
// weight to 0 yet has as many bonuses as the default table. The second edits the document as text,
// parses it, and compares the file and path carried by the ContentError.
TEST(RewardsContent, TheShippedTablesLoad) {
  RewardsContent c = LoadRewardsContent(ContentDir());
  EXPECT_EQ(c.expsPlus.size(), 19u);
  EXPECT_FALSE(c.perks.empty());
  EXPECT_FALSE(c.drops.bonuses.empty());
  EXPECT_FALSE(c.drops.weapons.empty());
  // A level without a table of its own uses the defaults; one with only some keys keeps
  // the rest of the defaults.
  EXPECT_EQ(&c.DropsFor("NoSuchLevel"), &c.drops);
  ASSERT_TRUE(c.levels.count("Level1"));
  EXPECT_EQ(c.levels.at("Level1").weightDropWeapons, 0);
  EXPECT_EQ(c.levels.at("Level1").bonuses.size(), c.drops.bonuses.size());
}

TEST(RewardsContent, BadEntriesNameFileAndPath) {
  const std::string good = R"({
    "experience": [40, 75],
    "perks": [{"name": "Armor", "icon": "shield", "color": "#808080",
               "options": [{"name": "A", "description": "d", "value": 0.1}]}],
    "drops": {"percentageDropBonus": 10, "weightDropBonuses": 3, "weightDropWeapons": 1,
              "bonuses": [{"kind": "Repair", "weight": 5, "koefRepair": 0.3}],
              "weapons": [{"gun": "Cannon", "weight": 2}]},
    "effects": {"Glow": {"particles": [{"burst": 4, "lifetime": 0.5, "speed": 1, "size": 0.2,
                                        "startColor": "#ffffff", "endColor": "#ffffff00"}]}},
    "looks": {"Repair": {"icon": "cross", "color": "#40c060", "burst": "Glow", "sound": "pickup"}}
  })";
  // The parser checks gun names against this list, so "Cannon" passes and "Peashooter" is refused.
  const std::vector<std::string> guns = {"Cannon"};
  // The unspoiled document must pass first; otherwise a refusal below could come from the base
  // text and not from the edit.
  EXPECT_NO_THROW(ParseRewardsContent(ParseJson(good, "rewards/rewards.json"), guns));
  // Each case swaps the first occurrence of one text for another and names the JSON path to be
  // blamed. Array entries count from 0, so turning 75 into 0 in "experience" gives
  // "/experience/1". The two weights differ, 5 and 2, so that a search hits the bonus or the
  // weapon as intended.
  struct Case {
    std::string from, to, path;
  } cases[] = {
      {R"("options": [{"name": "A", "description": "d", "value": 0.1}])", R"("options": [])", "/perks/0/options"},
      {R"("kind": "Repair")", R"("kind": "Teleport")", "/drops/bonuses/0/kind"},
      {R"("weight": 5)", R"("weight": -1)", "/drops/bonuses/0/weight"},
      {R"("weight": 2)", R"("weight": -3)", "/drops/weapons/0/weight"},
      {R"("gun": "Cannon")", R"("gun": "Peashooter")", "/drops/weapons/0/gun"},
      {R"("name": "Armor")", R"("name": "Luck")", "/perks/0/name"},
      {R"("experience": [40, 75])", R"("experience": [40, 0])", "/experience/1"},
      {R"("percentageDropBonus": 10)", R"("percentageDropBonus": 101)", "/drops/percentageDropBonus"},
      {R"("icon": "shield")", R"("icon": "grey")", "/perks/0/icon"},
      {R"("color": "#808080")", R"("color": "grey")", "/perks/0/color"},
      {R"("icon": "cross")", R"("icon": "plus")", "/looks/Repair/icon"},
      {R"("burst": "Glow")", R"("burst": "Sparkle")", "/looks/Repair/burst"},
      {R"("sound": "pickup")", R"("sound": "boom")", "/looks/Repair/sound"},
      {R"("looks": {"Repair")", R"("looks": {"Teleport")", "/looks/Teleport"},
      {R"("lifetime": 0.5)", R"("lifetime": -1)", "/effects/Glow/particles/0/lifetime"},
      {R"("burst": "Glow", "sound")", R"("burst": "Glow", "nova": {"color": "#ffffff", "size": 1}, "sound")", "/looks/Repair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string doc = good;
    size_t at = doc.find(c.from);
    // If the base document is reworded and a case no longer matches, it stops here, before replace
    // would throw out_of_range.
    ASSERT_NE(at, std::string::npos);
    doc.replace(at, c.from.size(), c.to);
    // A try block is used because EXPECT_THROW would check only the type, while the file and path
    // inside the error matter here.
    try {
      ParseRewardsContent(ParseJson(doc, "rewards/rewards.json"), guns);
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "rewards/rewards.json");
      EXPECT_EQ(e.path(), c.path) << e.what();
    }
  }
  // A timed bonus without a duration would end the moment it is picked up.
  std::string doc = good;
  // The whole bonus object is swapped, so the new one has its slow-time factor but no duration.
  doc.replace(doc.find(R"({"kind": "Repair", "weight": 5, "koefRepair": 0.3})"),
              std::string(R"({"kind": "Repair", "weight": 5, "koefRepair": 0.3})").size(),
              R"({"kind": "SlowTime", "weight": 5, "koefSlowTime": 0.5})");
  EXPECT_THROW(ParseRewardsContent(ParseJson(doc, "rewards/rewards.json"), guns), ContentError);
}

}  // namespace
}  // namespace ts::testing
