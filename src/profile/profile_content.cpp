/*
 * Reads a folder of JSON content files into a ProfileContent and refuses it at the first rule it
 * breaks. The work has two stages. A Load function reads one file and hands it to its Parse
 * function, which checks the fields, ranges and duplicates that the file can show by itself.
 * LoadProfileContent runs the loaders and then checks what takes several files together, such as
 * tank ids, price list lengths and chest tables. Those later checks lean on the ranges set by the
 * parsers, so a loosened range there can break code further down.
 */
#include "profile/profile_content.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "profile/save_json.h"
#include "content/json_reader.h"
#include "platform/files.h"

namespace ts {

namespace fs = std::filesystem;

namespace {
// Upper bound for amounts that need no tighter limit than the int32_t fields they are stored in.
constexpr int kI32Max = std::numeric_limits<int32_t>::max();

// Reads a JSON array in file order, holding each element to the same range. Positions are kept
// because the lists are measured against level numbers later. An empty array gives an empty vector
// here; LoadProfileContent decides whether the length is enough.
std::vector<int32_t> IntArray(const JsonNode& n, int min, int max) {
  std::vector<int32_t> out;
  for (const auto& e : n.Items()) out.push_back(e.Int(min, max));
  return out;
}
}  // namespace

// Maps the exact, case-sensitive name to the enum, so "common" is refused. No return follows Fail,
// so this relies on Fail leaving by an exception. A new rarity needs a branch here and its name in
// the message.
Rarity ParseRarity(const JsonNode& n) {
  std::string s = n.String();
  if (s == "Common") return Rarity::Common;
  if (s == "Rare") return Rarity::Rare;
  if (s == "Epic") return Rarity::Epic;
  if (s == "Legendary") return Rarity::Legendary;
  n.Fail("one of \"Common\", \"Rare\", \"Epic\", \"Legendary\", found \"" + s + "\"");
}

// Works like ParseRarity. "Unknown" is a value the file may spell out, not a fallback: a
// misspelled type fails instead of turning into Unknown.
TypeChest ParseTypeChest(const JsonNode& n) {
  std::string s = n.String();
  if (s == "Hours4") return TypeChest::Hours4;
  if (s == "Drop") return TypeChest::Drop;
  if (s == "Hours12") return TypeChest::Hours12;
  if (s == "Buy") return TypeChest::Buy;
  if (s == "Unknown") return TypeChest::Unknown;
  n.Fail("one of \"Hours4\", \"Drop\", \"Hours12\", \"Buy\", \"Unknown\", found \"" + s + "\"");
}

// Builds the catalogue tank by tank. A failure throws, so a half-filled catalogue is not returned.
// Passive skill ids are taken here as plain names; LoadProfileContent matches them against
// passive_skills.json.
TankCatalogue ParseTankCatalogue(const JsonNode& root) {
  // Optional: only the ragdoll template (none: no crew figure).
  root.Keys({"tanks", "hpScale1", "hpScale2", "powerScale1", "powerScale2"}, {"prefabPellickRagdoll"});
  TankCatalogue c;
  c.hpScale1 = root["hpScale1"].Float(0.0f, 10.0f);
  // The two second scales are read without a range, unlike the first ones, which are held to 0 to
  // 10.
  c.hpScale2 = root["hpScale2"].Float();
  c.powerScale1 = root["powerScale1"].Float(0.0f, 10.0f);
  c.powerScale2 = root["powerScale2"].Float();
  c.prefabPellickRagdoll = root.String("prefabPellickRagdoll", "");
  // Both sets live outside the loop because they compare a tank with the tanks before it.
  std::set<std::string> ids, prefabs;
  for (const auto& t : root["tanks"].Items()) {
    // Optional: the two garage icons (none: the cell shows no picture).
    t.Keys({"id", "name", "rarity", "countCardsForBuy", "prefab", "health", "powerInPercentage", "moveSpeed", "energy",
            "energyRecoveryInSecond", "armor", "regeneration", "maxLevel", "skill1", "skill2", "passiveSkills"},
           {"icon", "iconLocked"});
    TankInfo info;
    info.id = t["id"].Name();
    // insert reports false when the id is already in the set, so the error points at the later of
    // the two tanks. Unique ids matter because the new player's garage entries find their tank by
    // id.
    if (!ids.insert(info.id).second) t["id"].Fail("a tank id not used by an earlier tank");
    info.name = t["name"].Name();
    info.rarity = ParseRarity(t["rarity"]);
    info.countCardsForBuy = t["countCardsForBuy"].Int(0, kI32Max);
    // The hero template of the tank is built under this name: two tanks sharing one
    // would both play as the hero built last.
    info.prefab = t["prefab"].Name();
    if (!prefabs.insert(info.prefab).second)
      t["prefab"].Fail("a hero template name of this tank only, found \"" + info.prefab + "\" again");
    info.icon = t.String("icon", "");
    info.iconLocked = t.String("iconLocked", "");
    info.health = t["health"].Int(1, 1000000);
    info.powerInPercentage = t["powerInPercentage"].Int(1, 1000000);
    info.moveSpeed = t["moveSpeed"].Float(0.0f, 1000.0f);
    // The range above still admits 0, so a tank that could not move needs this separate refusal.
    if (info.moveSpeed <= 0) t["moveSpeed"].Fail("a move speed above 0");
    info.energy = t["energy"].Float(0.0f, 1000000.0f);
    info.energyRecoveryInSecond = t["energyRecoveryInSecond"].Float(0.0f, 1000000.0f);
    // Armor and regeneration are read without a range, so code using them cannot count on a bound
    // from here.
    info.armor = t["armor"].Float();
    info.regeneration = t["regeneration"].Float();
    // This value also sets how long the upgrade lists must be: a maxLevel of 10 calls for at least
    // 10 card counts and 10 prices in upgrade_prices.json. The lower bound of 1 keeps the later
    // conversion to size_t from meeting a negative number.
    info.maxLevel = t["maxLevel"].Int(1, 10000);
    info.skill1 = t["skill1"].Name();
    info.skill2 = t["skill2"].Name();
    for (const auto& p : t["passiveSkills"].Items()) {
      // Optional: levelOpen, which the game does not read (default 0).
      p.Keys({"id"}, {"levelOpen"});
      info.passiveSkills.push_back({p["id"].Name(), p.Int("levelOpen", 0)});
    }
    c.tanks.push_back(std::move(info));
  }
  return c;
}

// Reads the card counts shared by all rarities and one price entry per array element. It does not
// ask that a rarity be present, be unique or have enough prices, since that depends on the tanks;
// LoadProfileContent checks presence and length.
UpgradePrices ParseUpgradePrices(const JsonNode& root) {
  root.Keys({"countCardsForUpgrade", "tanksTypePriceForUpgrades"}, {});
  UpgradePrices p;
  p.countCardsForUpgrade = IntArray(root["countCardsForUpgrade"], 0, kI32Max);
  for (const auto& e : root["tanksTypePriceForUpgrades"].Items()) {
    e.Keys({"rarity", "priceCardInGems", "prices"}, {});
    TypeTankUpgradePriceInfo info;
    info.rarity = ParseRarity(e["rarity"]);
    info.priceCardInGems = e["priceCardInGems"].Int(0, kI32Max);
    info.prices = IntArray(e["prices"], 0, kI32Max);
    p.tanksTypePriceForUpgrades.push_back(std::move(info));
  }
  return p;
}

// Reads the chest definitions with their loot tables in file order. The position of a table is the
// level index it serves, so reordering lootFromLevels changes which level gets which loot.
// Repeated chest types pass here and are refused in LoadProfileContent.
std::vector<ChestInfo> ParseChests(const JsonNode& root) {
  root.Keys({"chests"}, {});
  std::vector<ChestInfo> out;
  for (const auto& c : root["chests"].Items()) {
    // Optional: the icon (none: no picture).
    c.Keys({"typeChest", "lootFromLevels"}, {"icon"});
    ChestInfo info;
    info.typeChest = ParseTypeChest(c["typeChest"]);
    info.icon = c.String("icon", "");
    for (const auto& l : c["lootFromLevels"].Items()) {
      // Optional: guaranteedRarityCards (none: no guaranteed rarity).
      l.Keys({"countGold", "countCard", "countGuaranteedCardTypes", "weightCommon", "weightRare", "weightEpic", "weightLegendary",
              "minGems", "maxGems", "chancePercentage"},
             {"guaranteedRarityCards"});
      LootChestInfo t;
      t.countGold = l["countGold"].Int(0, kI32Max);
      t.countCard = l["countCard"].Int(0, 100000);
      t.countGuaranteedCardTypes = l["countGuaranteedCardTypes"].Int(0, 1000);
      // A missing field leaves the list empty. Repeated rarities are kept as written, because
      // nothing here removes duplicates.
      if (auto g = l.Optional("guaranteedRarityCards"))
        for (const auto& r : g->Items()) t.guaranteedRarityCards.push_back(ParseRarity(r));
      t.weightCommon = l["weightCommon"].Int(0, 1000000);
      t.weightRare = l["weightRare"].Int(0, 1000000);
      t.weightEpic = l["weightEpic"].Int(0, 1000000);
      t.weightLegendary = l["weightLegendary"].Int(0, 1000000);
      // Weights of 0, 0, 0, 0 with two guaranteed card types are refused, while the same weights
      // with no guaranteed types pass. The sum cannot overflow: four weights of at most 1,000,000
      // give at most 4,000,000.
      if (t.countGuaranteedCardTypes > 0 && t.weightCommon + t.weightRare + t.weightEpic + t.weightLegendary == 0)
        l.Fail("at least one positive rarity weight when cards are drawn");
      t.minGems = l["minGems"].Int(0, kI32Max);
      // minGems must be read first because it is the lower bound here: with a minimum of 5, a
      // maximum of 5 passes and 4 fails.
      t.maxGems = l["maxGems"].Int(t.minGems, kI32Max);
      t.chancePercentage = l["chancePercentage"].Int(0, 100);
      info.lootFromLevels.push_back(std::move(t));
    }
    out.push_back(std::move(info));
  }
  return out;
}

// Reads the skills and their ranks. Ids must be unique because tanks refer to skills by id alone.
std::vector<PassiveSkill> ParsePassiveSkills(const JsonNode& root) {
  root.Keys({"passiveSkills"}, {});
  std::vector<PassiveSkill> out;
  std::set<std::string> ids;
  for (const auto& s : root["passiveSkills"].Items()) {
    // Optional: the description and the icon (none: empty).
    s.Keys({"id", "title", "ranks"}, {"description", "icon"});
    PassiveSkill ps;
    ps.id = s["id"].Name();
    if (!ids.insert(ps.id).second) s["id"].Fail("a passive skill id not used by an earlier skill");
    ps.title = s["title"].Name();
    ps.description = s.String("description", "");
    ps.icon = s.String("icon", "");
    // Restarts for every skill, and lies below any allowed level so that the first rank passes the
    // order check.
    int last = std::numeric_limits<int>::min();
    for (const auto& r : s["ranks"].Items()) {
      // Optional: value, which the game does not read (default 0).
      r.Keys({"levelOpened"}, {"value"});
      PassiveSkill::Rank rank;
      rank.value = r.Float("value", 0);
      rank.levelOpened = r["levelOpened"].Int(0, 10000);
      // Compares with the previous rank only. Levels 1, 5, 5 pass because equal neighbours are
      // accepted, while 1, 5, 3 fails at the 3.
      if (rank.levelOpened < last) r["levelOpened"].Fail("ranks in rising levelOpened order");
      last = rank.levelOpened;
      ps.ranks.push_back(rank);
    }
    out.push_back(std::move(ps));
  }
  return out;
}

// Reads the level list in file order. That order carries meaning: a position in this list is the
// index used to pick a chest's loot table.
std::vector<LevelInfo> ParseLevels(const JsonNode& root) {
  root.Keys({"levels"}, {});
  std::vector<LevelInfo> out;
  for (const auto& l : root["levels"].Items()) {
    // Optional: the multipliers (default 1) and the button switches (default shown).
    l.Keys({"nameScene"}, {"hpMultiplier", "damageMultiplier", "expMultiplier", "isShowButtonSkill1", "isShowButtonSkill2",
                           "isShowButtonPerk"});
    LevelInfo info;
    info.nameScene = l["nameScene"].Name();
    // An absent multiplier leaves the default that LevelInfo sets for itself. Health and damage
    // start at 0.01, which rules out zero and negative factors, whereas the experience multiplier
    // may be 0.
    if (auto n = l.Optional("hpMultiplier")) info.hpMultiplier = n->Float(0.01f, 1000);
    if (auto n = l.Optional("damageMultiplier")) info.damageMultiplier = n->Float(0.01f, 1000);
    if (auto n = l.Optional("expMultiplier")) info.expMultiplier = n->Float(0.0f, 1000);
    info.isShowButtonSkill1 = l.Bool("isShowButtonSkill1", true);
    info.isShowButtonSkill2 = l.Bool("isShowButtonSkill2", true);
    info.isShowButtonPerk = l.Bool("isShowButtonPerk", true);
    out.push_back(std::move(info));
  }
  // An empty list would also satisfy the loot table check in LoadProfileContent with no tables at
  // all, so it is refused here.
  if (out.empty()) root["levels"].Fail("at least one level");
  return out;
}

// Works on text rather than a JsonNode because the inventory and garage readers take ordered JSON.
// It checks the two top-level fields and leaves the inside to those readers. Whether the named
// tanks and chests exist, and whether amounts are negative, is settled in LoadProfileContent.
NewPlayerStart ParseNewPlayer(const std::string& text, const std::string& file) {
  OrderedJson j = ParseOrderedJson(text, file);
  if (!j.is_object()) throw ContentError(file, "/", "an object with inventory and garage");
  // Unknown names are looked for before missing ones, so a file that says "garge" is told about
  // that field rather than that garage is absent.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "inventory" && it.key() != "garage") throw ContentError(file, "/" + it.key(), "no such field (known: inventory, garage)");
  if (!j.contains("inventory")) throw ContentError(file, "/inventory", "the field inventory");
  if (!j.contains("garage")) throw ContentError(file, "/garage", "the field garage");
  NewPlayerStart s;
  // The path prefix goes along so that errors found inside the object can be given as a path from
  // the top of the file.
  s.inventory = InventoryFromJson(j["inventory"], file, "/inventory");
  s.garage = GarageFromJson(j["garage"], file, "/garage");
  return s;
}

// The single-file loaders below check one file in isolation. Code that needs references between
// files to hold has to go through LoadProfileContent.
TankCatalogue LoadTankCatalogue(const fs::path& dir) { return ParseTankCatalogue(LoadJsonFile(dir / "tanks.json", "tanks.json")); }
UpgradePrices LoadUpgradePrices(const fs::path& dir) {
  return ParseUpgradePrices(LoadJsonFile(dir / "upgrade_prices.json", "upgrade_prices.json"));
}
std::vector<ChestInfo> LoadChests(const fs::path& dir) { return ParseChests(LoadJsonFile(dir / "chests.json", "chests.json")); }
std::vector<PassiveSkill> LoadPassiveSkills(const fs::path& dir) {
  return ParsePassiveSkills(LoadJsonFile(dir / "passive_skills.json", "passive_skills.json"));
}
std::vector<LevelInfo> LoadLevels(const fs::path& dir) { return ParseLevels(LoadJsonFile(dir / "levels.json", "levels.json")); }

// Reads the file under a size cap. On failure the reason left in why is carried into the
// ContentError, whose path is empty because no place inside the file is to blame.
NewPlayerStart LoadNewPlayer(const fs::path& dir) {
  std::string why;
  std::optional<std::string> text = ReadFileCapped(dir / "new_player.json", kMaxContentFileBytes, &why);
  if (!text) throw ContentError("new_player.json", "", "a readable file (" + why + ")");
  return ParseNewPlayer(*text, "new_player.json");
}

// Loads the six files, then checks them against each other. The first problem throws, so an author
// with several mistakes sees them one at a time. The order of the checks matters: later steps use
// the id sets and the one-definition-per-chest-type rule set up by earlier ones.
ProfileContent LoadProfileContent(const fs::path& dir) {
  ProfileContent c;
  c.catalogue = LoadTankCatalogue(dir);
  c.prices = LoadUpgradePrices(dir);
  c.chests = LoadChests(dir);
  c.passiveSkills = LoadPassiveSkills(dir);
  c.levels = LoadLevels(dir);
  c.newPlayer = LoadNewPlayer(dir);

  // Cross-file references.
  std::set<std::string> tankIds, skillIds;
  for (const auto& t : c.catalogue.tanks) tankIds.insert(t.id);
  for (const auto& s : c.passiveSkills) skillIds.insert(s.id);
  // The id is fixed in code, so renaming this tank in tanks.json also means changing this line.
  if (!tankIds.count("Tank1")) throw ContentError("tanks.json", "/tanks", "the starting tank \"Tank1\"");
  // Loops by index because the error path needs positions: the first skill of the third tank is
  // reported as /tanks/2/passiveSkills/0/id.
  for (size_t i = 0; i < c.catalogue.tanks.size(); ++i) {
    const auto& t = c.catalogue.tanks[i];
    for (size_t k = 0; k < t.passiveSkills.size(); ++k)
      if (!skillIds.count(t.passiveSkills[k].id))
        throw ContentError("tanks.json", "/tanks/" + std::to_string(i) + "/passiveSkills/" + std::to_string(k) + "/id",
                           "a passive skill of passive_skills.json, found \"" + t.passiveSkills[k].id + "\"");
  }
  // Gathers the rarities that have a price entry. A rarity that no tank uses may be left out of
  // the price file.
  std::set<Rarity> priced;
  for (const auto& p : c.prices.tanksTypePriceForUpgrades) priced.insert(p.rarity);
  for (size_t i = 0; i < c.catalogue.tanks.size(); ++i)
    if (!priced.count(c.catalogue.tanks[i].rarity))
      throw ContentError("upgrade_prices.json", "/tanksTypePriceForUpgrades",
                         std::string("a price entry for rarity ") + ToString(c.catalogue.tanks[i].rarity));
  // Every level a tank can reach has a card count and a gold price.
  for (size_t i = 0; i < c.catalogue.tanks.size(); ++i) {
    const TankInfo& t = c.catalogue.tanks[i];
    auto need = static_cast<size_t>(t.maxLevel);
    // With a maxLevel of 10, nine card counts are refused and ten or more pass. Extra entries do
    // no harm, so one list can serve tanks with different maximum levels.
    if (c.prices.countCardsForUpgrade.size() < need)
      throw ContentError("upgrade_prices.json", "/countCardsForUpgrade",
                         "a card count for each of the " + std::to_string(need) + " levels of " + t.id + " (tanks.json /tanks/" +
                             std::to_string(i) + "/maxLevel), found " + std::to_string(c.prices.countCardsForUpgrade.size()));
    // The scan does not stop at the first match: if a rarity is listed twice, both price lists
    // must be long enough. At least one match exists, as the check on priced has already passed.
    for (size_t k = 0; k < c.prices.tanksTypePriceForUpgrades.size(); ++k) {
      const auto& p = c.prices.tanksTypePriceForUpgrades[k];
      if (p.rarity == t.rarity && p.prices.size() < need)
        throw ContentError("upgrade_prices.json", "/tanksTypePriceForUpgrades/" + std::to_string(k) + "/prices",
                           "a price for each of the " + std::to_string(need) + " levels of " + t.id + " (tanks.json /tanks/" +
                               std::to_string(i) + "/maxLevel), found " + std::to_string(p.prices.size()));
    }
  }
  // The set does two jobs: a failed insert reveals a repeated type, and its contents then show
  // whether a Drop chest is defined.
  std::set<TypeChest> chestTypes;
  for (size_t i = 0; i < c.chests.size(); ++i)
    if (!chestTypes.insert(c.chests[i].typeChest).second)
      throw ContentError("chests.json", "/chests/" + std::to_string(i) + "/typeChest",
                         std::string("one definition per chest type, found a second ") + ToString(c.chests[i].typeChest));
  // Without a Drop definition the loop below would find nothing to compare and would pass
  // silently.
  if (!chestTypes.count(TypeChest::Drop)) throw ContentError("chests.json", "/chests", "a \"Drop\" chest definition");
  // A battle chest is won at a level index and opened with that level's table.
  for (size_t i = 0; i < c.chests.size(); ++i)
    if (c.chests[i].typeChest == TypeChest::Drop && c.chests[i].lootFromLevels.size() < c.levels.size())
      throw ContentError("chests.json", "/chests/" + std::to_string(i) + "/lootFromLevels",
                         "a loot table for each of the " + std::to_string(c.levels.size()) + " levels of levels.json, found " +
                             std::to_string(c.chests[i].lootFromLevels.size()));

  // The new player: everything it names exists, and no amount is negative.
  const std::string np = "new_player.json";
  const auto& inv = c.newPlayer.inventory;
  if (inv.gold < 0) throw ContentError(np, "/inventory/gold", "a gold amount of 0 or more, found " + std::to_string(inv.gold));
  if (inv.gems < 0) throw ContentError(np, "/inventory/gems", "a gem amount of 0 or more, found " + std::to_string(inv.gems));
  // The cards and the chests are optional, and an absent one is passed over instead of being
  // treated as an error.
  if (inv.cards)
    for (const auto& [id, count] : inv.cards->entries()) {
      // In a JSON pointer, "/" and "~" inside a key have to be written as "~1" and "~0", so the id
      // is escaped before it joins the path.
      std::string at = "/inventory/cards/" + EscapePointer(id);
      if (!tankIds.count(id)) throw ContentError(np, at, "cards of a catalogue tank, found the unknown tank \"" + id + "\"");
      if (count < 0) throw ContentError(np, at, "a card count of 0 or more, found " + std::to_string(count));
    }
  if (inv.chests)
    for (size_t i = 0; i < inv.chests->size(); ++i) {
      const auto& e = (*inv.chests)[i];
      std::string at = "/inventory/chests/" + std::to_string(i);
      // List entries are boxes that can be empty, so this test must come before the entry is
      // dereferenced below.
      if (!e) throw ContentError(np, at, "a chest entry, found null");
      const ChestInfo* def = nullptr;
      // Chests are matched by the text of their type, because the inventory stores a name and not
      // the enum. Types are known to be unique by now, so at most one definition fits. A null name
      // matches none and is reported as null.
      for (const auto& ch : c.chests)
        if (e->name && *e->name == ToString(ch.typeChest)) def = &ch;
      if (!def)
        throw ContentError(np, at + "/name", "the name of a chest defined in chests.json, found " + (e->name ? "\"" + *e->name + "\"" : std::string("null")));
      if (e->count < 1) throw ContentError(np, at + "/count", "a count of 1 or more, found " + std::to_string(e->count));
      // With three loot tables, levels 0 to 2 pass and 3 is refused. The negative test stands
      // before the cast, as a negative int would turn into a huge size_t.
      if (e->level < 0 || static_cast<size_t>(e->level) >= def->lootFromLevels.size())
        throw ContentError(np, at + "/level", "a level index with a loot table in chests.json (0 to " +
                                                  std::to_string(static_cast<int>(def->lootFromLevels.size()) - 1) + "), found " +
                                                  std::to_string(e->level));
    }
  const auto& g = c.newPlayer.garage;
  std::set<std::string> garageIds;
  if (g.tanks)
    for (size_t i = 0; i < g.tanks->size(); ++i) {
      const auto& e = (*g.tanks)[i];
      std::string at = "/garage/tanks/" + std::to_string(i);
      // The order of the three tests matters: the entry and then its id must be known to exist
      // before the id is looked up.
      if (!e || !e->id || !tankIds.count(*e->id)) throw ContentError(np, at, "an entry naming a catalogue tank");
      if (!garageIds.insert(*e->id).second) throw ContentError(np, at + "/id", "each tank once, found " + *e->id + " again");
      // The search cannot come back empty: the id is in tankIds, which was built from this same
      // catalogue. The level check below dereferences the pointer on that ground.
      const TankInfo* t = nullptr;
      for (const auto& ti : c.catalogue.tanks)
        if (ti.id == *e->id) t = &ti;
      // Both ends are allowed, so a tank with maxLevel 10 may start at any level from 0 to 10.
      if (e->level < 0 || e->level > t->maxLevel)
        throw ContentError(np, at + "/level", "a level from 0 to the tank's maxLevel " + std::to_string(t->maxLevel) + ", found " +
                                                  std::to_string(e->level));
      if (e->countCards < 0) throw ContentError(np, at + "/countCards", "0 or more, found " + std::to_string(e->countCards));
    }
  // "" (or null) leaves the choice to the game; any other id must be a catalogue tank.
  for (auto [field, id] : {std::pair{"selectedGarageTankId", &g.selectedGarageTankId}, std::pair{"selectedPlayTankId", &g.selectedPlayTankId}})
    if (*id && !(*id)->empty() && !tankIds.count(**id))
      throw ContentError(np, std::string("/garage/") + field, "a catalogue tank id or \"\", found the unknown tank \"" + **id + "\"");
  return c;
}

}  // namespace ts
