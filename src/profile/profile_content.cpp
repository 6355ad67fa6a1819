#include "profile/profile_content.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "profile/save_json.h"

namespace ts {

namespace fs = std::filesystem;

namespace {
constexpr int kI32Max = std::numeric_limits<int32_t>::max();

std::vector<int32_t> IntArray(const JsonNode& n, int min, int max) {
  std::vector<int32_t> out;
  for (const auto& e : n.Items()) out.push_back(e.Int(min, max));
  return out;
}
}  // namespace

Rarity ParseRarity(const JsonNode& n) {
  std::string s = n.String();
  if (s == "Common") return Rarity::Common;
  if (s == "Rare") return Rarity::Rare;
  if (s == "Epic") return Rarity::Epic;
  if (s == "Legendary") return Rarity::Legendary;
  n.Fail("one of \"Common\", \"Rare\", \"Epic\", \"Legendary\", found \"" + s + "\"");
}

TypeChest ParseTypeChest(const JsonNode& n) {
  std::string s = n.String();
  if (s == "Hours4") return TypeChest::Hours4;
  if (s == "Drop") return TypeChest::Drop;
  if (s == "Hours12") return TypeChest::Hours12;
  if (s == "Buy") return TypeChest::Buy;
  if (s == "Unknown") return TypeChest::Unknown;
  n.Fail("one of \"Hours4\", \"Drop\", \"Hours12\", \"Buy\", \"Unknown\", found \"" + s + "\"");
}

TankCatalogue ParseTankCatalogue(const JsonNode& root) {
  root.AllowOnly({"tanks", "hpScale1", "hpScale2", "powerScale1", "powerScale2", "prefabPellickRagdoll"});
  TankCatalogue c;
  c.hpScale1 = root.Float("hpScale1", c.hpScale1);
  c.hpScale2 = root.Float("hpScale2", c.hpScale2);
  c.powerScale1 = root.Float("powerScale1", c.powerScale1);
  c.powerScale2 = root.Float("powerScale2", c.powerScale2);
  for (const char* k : {"hpScale1", "powerScale1"})
    if (auto n = root.Optional(k)) n->Float(0.0f, 10.0f);
  c.prefabPellickRagdoll = root.String("prefabPellickRagdoll", "");
  std::set<std::string> ids;
  for (const auto& t : root["tanks"].Items()) {
    t.AllowOnly({"id", "name", "rarity", "countCardsForBuy", "prefab", "icon", "iconLocked", "health", "powerInPercentage",
                 "moveSpeed", "energy", "energyRecoveryInSecond", "armor", "regeneration", "maxLevel", "skill1", "skill2",
                 "passiveSkills"});
    TankInfo info;
    info.id = t["id"].Name();
    if (!ids.insert(info.id).second) t["id"].Fail("a tank id not used by an earlier tank");
    info.name = t["name"].Name();
    info.rarity = ParseRarity(t["rarity"]);
    if (auto n = t.Optional("countCardsForBuy")) info.countCardsForBuy = n->Int(0, kI32Max);
    info.prefab = t.String("prefab", "");
    info.icon = t.String("icon", "");
    info.iconLocked = t.String("iconLocked", "");
    if (auto n = t.Optional("health")) info.health = n->Int(1, 1000000);
    if (auto n = t.Optional("powerInPercentage")) info.powerInPercentage = n->Int(1, 1000000);
    info.moveSpeed = t.Float("moveSpeed", info.moveSpeed);
    info.energy = t.Float("energy", info.energy);
    info.energyRecoveryInSecond = t.Float("energyRecoveryInSecond", info.energyRecoveryInSecond);
    info.armor = t.Float("armor", info.armor);
    info.regeneration = t.Float("regeneration", info.regeneration);
    if (auto n = t.Optional("maxLevel")) info.maxLevel = n->Int(1, 10000);
    info.skill1 = t.String("skill1", "");
    info.skill2 = t.String("skill2", "");
    if (auto ps = t.Optional("passiveSkills")) {
      for (const auto& p : ps->Items()) {
        p.AllowOnly({"id", "levelOpen"});
        info.passiveSkills.push_back({p["id"].Name(), p.Int("levelOpen", 0)});
      }
    }
    c.tanks.push_back(std::move(info));
  }
  return c;
}

UpgradePrices ParseUpgradePrices(const JsonNode& root) {
  root.AllowOnly({"countCardsForUpgrade", "tanksTypePriceForUpgrades"});
  UpgradePrices p;
  p.countCardsForUpgrade = IntArray(root["countCardsForUpgrade"], 0, kI32Max);
  for (const auto& e : root["tanksTypePriceForUpgrades"].Items()) {
    e.AllowOnly({"rarity", "priceCardInGems", "prices"});
    TypeTankUpgradePriceInfo info;
    info.rarity = ParseRarity(e["rarity"]);
    info.priceCardInGems = e["priceCardInGems"].Int(0, kI32Max);
    info.prices = IntArray(e["prices"], 0, kI32Max);
    p.tanksTypePriceForUpgrades.push_back(std::move(info));
  }
  return p;
}

std::vector<ChestInfo> ParseChests(const JsonNode& root) {
  root.AllowOnly({"chests"});
  std::vector<ChestInfo> out;
  for (const auto& c : root["chests"].Items()) {
    c.AllowOnly({"typeChest", "icon", "lootFromLevels"});
    ChestInfo info;
    info.typeChest = ParseTypeChest(c["typeChest"]);
    info.icon = c.String("icon", "");
    for (const auto& l : c["lootFromLevels"].Items()) {
      l.AllowOnly({"countGold", "countCard", "countGuaranteedCardTypes", "guaranteedRarityCards", "weightCommon", "weightRare",
                   "weightEpic", "weightLegendary", "minGems", "maxGems", "chancePercentage"});
      LootChestInfo t;
      t.countGold = l["countGold"].Int(0, kI32Max);
      t.countCard = l["countCard"].Int(0, 100000);
      t.countGuaranteedCardTypes = l["countGuaranteedCardTypes"].Int(0, 1000);
      if (auto g = l.Optional("guaranteedRarityCards"))
        for (const auto& r : g->Items()) t.guaranteedRarityCards.push_back(ParseRarity(r));
      t.weightCommon = l["weightCommon"].Int(0, 1000000);
      t.weightRare = l["weightRare"].Int(0, 1000000);
      t.weightEpic = l["weightEpic"].Int(0, 1000000);
      t.weightLegendary = l["weightLegendary"].Int(0, 1000000);
      if (t.countGuaranteedCardTypes > 0 && t.weightCommon + t.weightRare + t.weightEpic + t.weightLegendary == 0)
        l.Fail("at least one positive rarity weight when cards are drawn");
      t.minGems = l["minGems"].Int(0, kI32Max);
      t.maxGems = l["maxGems"].Int(t.minGems, kI32Max);
      t.chancePercentage = l["chancePercentage"].Int(0, 100);
      info.lootFromLevels.push_back(std::move(t));
    }
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<PassiveSkill> ParsePassiveSkills(const JsonNode& root) {
  root.AllowOnly({"passiveSkills"});
  std::vector<PassiveSkill> out;
  std::set<std::string> ids;
  for (const auto& s : root["passiveSkills"].Items()) {
    s.AllowOnly({"id", "title", "description", "icon", "ranks"});
    PassiveSkill ps;
    ps.id = s["id"].Name();
    if (!ids.insert(ps.id).second) s["id"].Fail("a passive skill id not used by an earlier skill");
    ps.title = s["title"].Name();
    ps.description = s.String("description", "");
    ps.icon = s.String("icon", "");
    int last = std::numeric_limits<int>::min();
    for (const auto& r : s["ranks"].Items()) {
      r.AllowOnly({"value", "levelOpened"});
      PassiveSkill::Rank rank;
      rank.value = r.Float("value", 0);
      rank.levelOpened = r["levelOpened"].Int(0, 10000);
      if (rank.levelOpened < last) r["levelOpened"].Fail("ranks in rising levelOpened order");
      last = rank.levelOpened;
      ps.ranks.push_back(rank);
    }
    out.push_back(std::move(ps));
  }
  return out;
}

std::vector<LevelInfo> ParseLevels(const JsonNode& root) {
  root.AllowOnly({"levels"});
  std::vector<LevelInfo> out;
  for (const auto& l : root["levels"].Items()) {
    l.AllowOnly({"nameScene", "hpMultiplier", "damageMultiplier", "expMultiplier", "isShowButtonSkill1",
                 "isShowButtonSkill2", "isShowButtonPerk"});
    LevelInfo info;
    info.nameScene = l["nameScene"].Name();
    if (auto n = l.Optional("hpMultiplier")) info.hpMultiplier = n->Float(0.01f, 1000);
    if (auto n = l.Optional("damageMultiplier")) info.damageMultiplier = n->Float(0.01f, 1000);
    if (auto n = l.Optional("expMultiplier")) info.expMultiplier = n->Float(0.0f, 1000);
    info.isShowButtonSkill1 = l.Bool("isShowButtonSkill1", true);
    info.isShowButtonSkill2 = l.Bool("isShowButtonSkill2", true);
    info.isShowButtonPerk = l.Bool("isShowButtonPerk", true);
    out.push_back(std::move(info));
  }
  if (out.empty()) root["levels"].Fail("at least one level");
  return out;
}

NewPlayerStart ParseNewPlayer(const std::string& text, const std::string& file) {
  OrderedJson j = ParseOrderedJson(text, file);
  if (!j.is_object()) throw ContentError(file, "/", "an object with inventory and garage");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "inventory" && it.key() != "garage") throw ContentError(file, "/" + it.key(), "no such field (known: inventory, garage)");
  if (!j.contains("inventory")) throw ContentError(file, "/inventory", "the field inventory");
  if (!j.contains("garage")) throw ContentError(file, "/garage", "the field garage");
  NewPlayerStart s;
  s.inventory = InventoryFromJson(j["inventory"], file, "/inventory");
  s.garage = GarageFromJson(j["garage"], file, "/garage");
  return s;
}

TankCatalogue LoadTankCatalogue(const fs::path& dir) { return ParseTankCatalogue(LoadJsonFile(dir / "tanks.json", "tanks.json")); }
UpgradePrices LoadUpgradePrices(const fs::path& dir) {
  return ParseUpgradePrices(LoadJsonFile(dir / "upgrade_prices.json", "upgrade_prices.json"));
}
std::vector<ChestInfo> LoadChests(const fs::path& dir) { return ParseChests(LoadJsonFile(dir / "chests.json", "chests.json")); }
std::vector<PassiveSkill> LoadPassiveSkills(const fs::path& dir) {
  return ParsePassiveSkills(LoadJsonFile(dir / "passive_skills.json", "passive_skills.json"));
}
std::vector<LevelInfo> LoadLevels(const fs::path& dir) { return ParseLevels(LoadJsonFile(dir / "levels.json", "levels.json")); }

NewPlayerStart LoadNewPlayer(const fs::path& dir) {
  std::ifstream in(dir / "new_player.json", std::ios::binary);
  if (!in) throw ContentError("new_player.json", "", "a readable file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseNewPlayer(ss.str(), "new_player.json");
}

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
  if (!tankIds.count("Tank1")) throw ContentError("tanks.json", "/tanks", "the starting tank \"Tank1\"");
  for (size_t i = 0; i < c.catalogue.tanks.size(); ++i) {
    const auto& t = c.catalogue.tanks[i];
    for (size_t k = 0; k < t.passiveSkills.size(); ++k)
      if (!skillIds.count(t.passiveSkills[k].id))
        throw ContentError("tanks.json", "/tanks/" + std::to_string(i) + "/passiveSkills/" + std::to_string(k) + "/id",
                           "a passive skill of passive_skills.json, found \"" + t.passiveSkills[k].id + "\"");
  }
  std::set<Rarity> priced;
  for (const auto& p : c.prices.tanksTypePriceForUpgrades) priced.insert(p.rarity);
  for (size_t i = 0; i < c.catalogue.tanks.size(); ++i)
    if (!priced.count(c.catalogue.tanks[i].rarity))
      throw ContentError("upgrade_prices.json", "/tanksTypePriceForUpgrades",
                         std::string("a price entry for rarity ") + ToString(c.catalogue.tanks[i].rarity));
  const auto& g = c.newPlayer.garage;
  if (g.tanks)
    for (size_t i = 0; i < g.tanks->size(); ++i) {
      const auto& e = (*g.tanks)[i];
      if (!e || !e->id || !tankIds.count(*e->id))
        throw ContentError("new_player.json", "/garage/tanks/" + std::to_string(i), "an entry naming a catalogue tank");
    }
  bool hasDrop = false;
  for (const auto& ch : c.chests) hasDrop |= ch.typeChest == TypeChest::Drop;
  if (!hasDrop) throw ContentError("chests.json", "/chests", "a \"Drop\" chest definition");
  return c;
}

}  // namespace ts
