/*
 * Draws chest contents from the catalogue's loot tables, credits them to the profile and lays out
 * one cell per entry. RefreshGenerateLoot runs the sequence: GenerateLoot fills a LootMap, the
 * profile receives that fresh draw, and only afterwards is it merged with saveLoot for display. A
 * doubling starts in DoubleCards::OnClick, waits for the video callback and credits the stored
 * amount again through DoubleLoot, whose `rewarded` flag then hides the x2 buttons. typeChest and
 * multiplier must be set before a draw, because both decide what it yields.
 */
#include "loot/chest_loot.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "loot/loot_services.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/transform.h"
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"

namespace ts {

namespace {

// Held as 64-bit values because std::clamp needs its three arguments to have one type.
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();

// Callers compute in 64 bits and narrow here, so 3,000,000,000 becomes 2,147,483,647 instead of
// wrapping to a negative amount.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp(v, kI32Min, kI32Max)); }

/// Free and battle chests add up in one view; bought and unknown chests do not.
bool IsAccumulating(TypeChest t) { return t == TypeChest::Hours4 || t == TypeChest::Drop || t == TypeChest::Hours12; }

/// Uniform in [lo, hi], both ends included, from the engine's random source.
int32_t RangeInclusive(int32_t lo, int32_t hi) {
  // A reversed range in a loot table yields its lower bound.
  if (hi < lo) return lo;
  // Random::Range leaves out its upper bound, hence the + 1.
  if (hi < std::numeric_limits<int32_t>::max()) return Random::Range(lo, hi + 1);
  // hi + 1 does not fit: draw the offset from the whole span instead.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // The span is at most 2^32, which needs the 64-bit type; in 32 bits it would wrap to 0 and the
  // modulo would divide by zero.
  return static_cast<int32_t>(lo + static_cast<int64_t>(Engine::Get().random().NextU32() % span));
}

int32_t WeightOf(const LootChestInfo& t, Rarity r) {
  switch (r) {
    case Rarity::Common: return t.weightCommon;
    case Rarity::Rare: return t.weightRare;
    case Rarity::Epic: return t.weightEpic;
    case Rarity::Legendary: return t.weightLegendary;
  }
  return 0;
}

// A new key goes to the end and a known key keeps its place, so the order of the cells follows the
// order of first addition.
void AddInto(LootMap& into, const std::string& key, int32_t amount) {
  if (int32_t* c = into.Find(key)) *c = Saturate(static_cast<int64_t>(*c) + amount);
  else into.AppendNew(key, amount);
}

}  // namespace

// ---------------------------------------------------------------- rarity and tank draws

Rarity ChestLoot::GetRandomCard(int32_t wCommon, int32_t wRare, int32_t wEpic, int32_t wLegendary) {
  int64_t total = static_cast<int64_t>(wCommon) + wRare + wEpic + wLegendary;
  // With weights 70, 20, 8 and 2, f runs from 0 to 99: 69 is Common, 70 to 89 Rare, 90 to 97 Epic,
  // and 98 and 99 Legendary.
  int32_t f = Random::Range(0, Saturate(total));
  if (f < wCommon) return Rarity::Common;
  if (f < static_cast<int64_t>(wCommon) + wRare) return Rarity::Rare;
  if (f < static_cast<int64_t>(wCommon) + wRare + wEpic) return Rarity::Epic;
  return Rarity::Legendary;
}

const TankInfo* ChestLoot::GetRandomTank(Rarity rarity) {
  HeroTanksManager* cat = HeroTanksManager::instance;
  // Either source will do: the live catalogue instance first, then the one the player manager
  // holds.
  if (!cat && PlayerManager::instance) cat = PlayerManager::instance->Catalogue();
  if (!cat) return nullptr;
  std::vector<const TankInfo*> ofRarity;
  // The pointers refer to elements of the catalogue's own list, so they hold only as long as that
  // list is not changed.
  for (const TankInfo& t : cat->tanks)
    if (t.rarity == rarity) ofRarity.push_back(&t);
  if (ofRarity.empty()) return nullptr;
  return ofRarity[static_cast<size_t>(Random::Range(0, static_cast<int>(ofRarity.size())))];
}

// ---------------------------------------------------------------- the draw

LootMap ChestLoot::GenerateLoot(int32_t level) {
  LootMap loot;
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) {
    LogNoPlayerManager("ChestLoot");
    return loot;
  }
  HeroTanksManager* cat = pm->Catalogue();
  if (!cat) {
    Log::Warning("ChestLoot: no tank catalogue, the chest yields nothing");
    return loot;
  }
  // No chest opened, no loot: the table's rules would still hand every drawn tank a card
  // (and a negative count would take gold away).
  if (multiplier < 1) {
    Log::Warning("ChestLoot: multiplier " + std::to_string(multiplier) + " opens no chest");
    return loot;
  }
  const int64_t chests = multiplier;

  for (const ChestInfo& chest : cat->chests) {
    if (chest.typeChest != typeChest) continue;
    // Drop chests are looked up by zero-based level index, the others by level number.
    // CheckChestTables relies on the same split when it counts the tables, so change both
    // together.
    if (level == -1) level = typeChest == TypeChest::Drop ? pm->CurrentLevelIndex : pm->GetCurrentLevel();
    if (level < 0 || level >= static_cast<int32_t>(chest.lootFromLevels.size())) continue;
    const LootChestInfo& t = chest.lootFromLevels[static_cast<size_t>(level)];

    int64_t gold = t.countGold;
    // The bonus is applied to one chest and its fraction cut off before multiplying: 55 gold
    // becomes 71, and three chests give 213.
    if (typeChest == TypeChest::Drop && !inInventory && pm->boosters.extraCash)
      gold = static_cast<int64_t>(static_cast<double>(t.countGold) * 1.3);
    loot.Set("gold", Saturate(gold * chests));

    // The roll is 0 to 99, so a chance of 0 never gives gems and 100 always does. There is one
    // roll and one amount for the whole opening, and the amount is then multiplied by the number
    // of chests.
    if (Random::Range(0, 100) < t.chancePercentage)
      loot.Set("gems", Saturate(static_cast<int64_t>(RangeInclusive(t.minGems, t.maxGems)) * chests));

    std::vector<const TankInfo*> drawn;  // in order of addition
    for (int32_t i = 0; i < t.countGuaranteedCardTypes; ++i) {
      // The weighted draw is made even when the next line replaces it with a guaranteed rarity, so
      // this step uses up random values the same way in both cases.
      Rarity rarity = GetRandomCard(t.weightCommon, t.weightRare, t.weightEpic, t.weightLegendary);
      if (static_cast<size_t>(i) < t.guaranteedRarityCards.size()) rarity = t.guaranteedRarityCards[static_cast<size_t>(i)];
      // Repeats are rejected and redrawn. The limit ends the search when a rarity has too few
      // tanks: with two Legendary tanks and three Legendary slots, the third slot stays empty.
      for (int tries = 0; tries < 100; ++tries) {
        const TankInfo* tank = GetRandomTank(rarity);
        if (!tank) break;
        if (std::find(drawn.begin(), drawn.end(), tank) == drawn.end()) {
          drawn.push_back(tank);
          break;
        }
      }
    }

    // Runs parallel to `drawn`: weights[j] belongs to drawn[j].
    std::vector<int64_t> weights;
    int64_t total = 0;
    for (const TankInfo* tank : drawn) {
      weights.push_back(WeightOf(t, tank->rarity));
      total += weights.back();
    }
    // Each drawn tank gets its first card here, which also guarantees that the Find in the loop
    // below has an entry to return.
    for (const TankInfo* tank : drawn) loot.Set(tank->id, 1);

    // The first cards count towards the total: 2 chests of 10 cards with 3 tanks drawn leave 17 to
    // hand out. If more tanks were drawn than cards are due, this is negative and the loop does
    // not run.
    int64_t extra = chests * t.countCard - static_cast<int64_t>(drawn.size());
    for (int64_t k = 0; k < extra; ++k) {
      int64_t f = Random::Range(0, Saturate(total));
      int64_t sum = 0;
      bool given = false;
      // Walks the running sum until it reaches f: with weights 70 and 20 and f = 75, the sum 70
      // falls short and 90 reaches it, so the second tank gets the card.
      for (size_t j = 0; j < drawn.size(); ++j) {
        sum += weights[j];
        if (sum >= f) {
          int32_t* c = loot.Find(drawn[j]->id);
          *c = Saturate(static_cast<int64_t>(*c) + 1);
          given = true;
          break;
        }
      }
      // Reached when no tank was drawn although cards are due; each such card is logged and
      // dropped.
      if (!given) Log::Error("something goes wrong during random card generation");
    }
  }
  return loot;
}

// ---------------------------------------------------------------- opening and showing

void ChestLoot::Start() { inInventory = gameObject().engine().FindObjectOfType<InventoryPageView>() != nullptr; }

LootPicture ChestLoot::PictureFor(const std::string& key) const {
  if (key == "gold") return spriteIconGold;
  if (key == "gems") return spriteIconGems;
  HeroTanksManager* cat = HeroTanksManager::instance;
  if (!cat && PlayerManager::instance) cat = PlayerManager::instance->Catalogue();
  if (cat)
    if (const TankInfo* tank = cat->GetTankInfo(key)) return TankCardPicture(*tank);
  // An id the catalogue does not know gets an empty picture, so its cell still appears with its
  // count.
  return {};
}

void ChestLoot::RefreshGenerateLoot(int32_t chestLevel) {
  // Must come before the offset and the layout steps below, which read this spacing.
  if (IsAccumulating(typeChest)) spaceBetweenRows = 120;
  const float firstRowOffset = spaceBetweenRows;

  LootMap loot = GenerateLoot(chestLevel);
  Log::Info("multiplier = " + std::to_string(multiplier));
  if (PlayerManager* pm = PlayerManager::instance; pm && !loot.empty()) {
    // `change` stays alive until the block ends, so the inventory is altered within its lifetime.
    PlayerManager::Change change(*pm);
    pm->AddLootToInventory(loot);
  }

  // Merging comes after crediting, or earlier loot would be paid out again. With 100 gold saved
  // and 50 drawn, the profile receives 50 while the view and saveLoot show 150.
  if (IsAccumulating(typeChest)) {
    for (const auto& [key, amount] : saveLoot.entries()) AddInto(loot, key, amount);
    saveLoot = loot;
  }
  // Cleared before the new cells exist, because their buttons hide themselves when they find it
  // set.
  rewarded = false;

  RectTransform* content = scrollRect ? scrollRect->content.get() : nullptr;
  // Without a view the loot has already been credited; only the display is skipped.
  if (!content) return;
  Engine& engine = gameObject().engine();
  // Old cells leave the content at once (their destruction waits for the frame's end),
  // so the layout and lookups below see only the new ones.
  std::vector<Transform*> old = content->transform().children();
  // Loops over a copy, since detaching a child changes the content's own list of children.
  for (Transform* child : old) {
    child->gameObject().SetActive(false);
    child->SetParent(nullptr, false);
    engine.Destroy(&child->gameObject());
  }

  GameObject* prefab = prefabLootChestCell.get();
  if (!prefab) return;
  const RectTransform* prt = prefab->GetComponent<RectTransform>();
  // A template has no parent to lay out in: its size is its sizeDelta (point anchors).
  const Vector2 cellSize = prt ? prt->sizeDelta : Vector2{200, 190};
  const Vector3 scale = prefab->transform().localScale();
  // Rounds up to whole rows of three: 3 entries need one row, 4 need two.
  const int rows = static_cast<int>((loot.size() + 2) / 3);
  content->SetSize({content->size().x, (cellSize.y + spaceBetweenRows) * static_cast<float>(rows)});

  // With the standard 200 x 190 cell at scale 1 and row spacing 120, the columns sit at -230, 0
  // and 230 and the rows at -120, -430 and so on.
  const float stepX = cellSize.x * scale.x + spaceBetweenCells;
  const float stepY = cellSize.y * scale.y + spaceBetweenRows;
  size_t index = 0;
  for (const auto& [key, amount] : loot.entries()) {
    GameObject* cellObj = engine.Instantiate(*prefab, &content->transform());
    cellObj->name = "Loot_" + key;
    const int column = static_cast<int>(index % 3);
    const int row = static_cast<int>(index / 3);
    if (auto* rt = cellObj->GetComponent<RectTransform>())
      rt->anchoredPosition = {column == 0 ? -stepX : column == 1 ? 0.0f : stepX, -firstRowOffset - stepY * static_cast<float>(row)};
    if (auto* cell = cellObj->GetComponent<LootFromChestCell>()) cell->SetData(key, amount, PictureFor(key));
    for (DoubleCards* button : cellObj->GetComponentsInChildren<DoubleCards>(true)) button->gameObject().name = "ButtonX2_" + key;
    ++index;
  }
  scrollRect->SetVerticalNormalizedPosition(1);
}

void ChestLoot::DoubleLoot(const std::string& key) {
  int32_t* amount = saveLoot.Find(key);
  if (!amount) {
    // Returning here leaves `rewarded` unset, so the x2 buttons stay available.
    Log::Warning("ChestLoot: no loot entry \"" + key + "\" to double");
    return;
  }
  if (PlayerManager* pm = PlayerManager::instance) {
    LootMap once;
    // Takes the amount before it is doubled below: a stored 150 credits another 150, then becomes
    // 300.
    once.AppendNew(key, *amount);
    PlayerManager::Change change(*pm);
    pm->AddLootToInventory(once);
  } else {
    LogNoPlayerManager("ChestLoot");
  }
  *amount = Saturate(static_cast<int64_t>(*amount) * 2);
  rewarded = true;
  // Comes after the credit so that the page reads the new inventory.
  if (auto* page = gameObject().engine().FindObjectOfType<InventoryPageView>()) page->RefreshInventory();
  LogAnalyticsEvent("Rewarded", {{"X2Loot", key}});
}

// ---------------------------------------------------------------- cells

void LootFromChestCell::SetData(const std::string& name, int32_t count, const LootPicture& icon) {
  if (Text* t = textCount.get()) t->text = "+" + std::to_string(count);
  if (LootIcon* i = imageIcon.get()) i->picture = icon;
  if (Text* t = textName.get()) t->text = icon.label;
  // DoubleCards passes this key to DoubleLoot, so it must match the key in saveLoot.
  key = name;
  if (name == "gold" || name == "gems") {
    // Every object named "ImageIcon" below the cell, at any depth.
    std::vector<Transform*> stack(transform().children().begin(), transform().children().end());
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      // Sets the scale outright instead of multiplying it, so filling the same cell twice does not
      // shrink the icon further.
      if (t->gameObject().name == "ImageIcon") t->SetLocalScale({0.87f, 0.87f, 1});
      stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
  }
}

// ---------------------------------------------------------------- doubling

bool DoubleCards::ShouldHide() const {
  const ChestLoot* loot = chestLoot.get();
  if (!loot) return true;
  return loot->typeChest == TypeChest::Buy || loot->typeChest == TypeChest::Unknown || loot->rewarded;
}

void DoubleCards::Start() {
  // References that are already set are kept; the search through the parents only fills the gaps.
  if (!chestLoot) chestLoot = Ref<ChestLoot>(GetComponentInParent<ChestLoot>());
  if (!lootFromChestCell) lootFromChestCell = Ref<LootFromChestCell>(GetComponentInParent<LootFromChestCell>());
  if (ShouldHide()) gameObject().SetActive(false);
}

void DoubleCards::Update() {
  // Checked each frame because the doubling may have been taken on another cell's button, and one
  // doubling uses up the offer for all cells.
  if (chestLoot && chestLoot->rewarded) gameObject().SetActive(false);
}

void DoubleCards::OnClick() {
  // The callback may run after the cell has been replaced, so it holds a Ref and checks it instead
  // of capturing `this`.
  Ref<DoubleCards> self(this);
  ShowRewardVideo("DoubleCards", "OnClick", [self] {
    DoubleCards* button = self.get();
    if (!button) return;
    ChestLoot* loot = button->chestLoot.get();
    LootFromChestCell* cell = button->lootFromChestCell.get();
    if (!loot || !cell) return;
    loot->DoubleLoot(cell->key);
    if (Text* t = button->textCount.get()) {
      // The text shows "+N"; twice that number, read back as the player saw it.
      int64_t shown = 0;
      const std::string& s = t->text;
      size_t i = !s.empty() && s[0] == '+' ? 1 : 0;
      // Capping after every digit keeps a long number from overflowing. "+150" is read as 150 and
      // shown as "+300"; reading stops at the first character that is not a digit.
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) shown = std::min<int64_t>(shown * 10 + (s[i] - '0'), kI32Max);
      t->text = "+" + std::to_string(Saturate(shown * 2));
    }
  });
}

}  // namespace ts
