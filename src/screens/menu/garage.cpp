/*
 * Runs the garage page: the sliding tank list, the panel of figures and skills, the upgrade and
 * buy buttons, and the scene step that builds them. A press on a tank cell marks it through
 * GarageTanksScroll, puts its model on the stage and stores its id in the profile as
 * selectedGarageTankId. RefreshParams reads that id to fill the panel and to choose between the
 * two buttons. A button spends gold, gems or cards inside one PlayerManager::Change; the page then
 * refreshes the selected cell, which holds its own copy of the tank's data.
 */
#include "screens/menu/garage.h"

#include <algorithm>
#include <cmath>

#include "battle/session/hero_templates.h"
#include "battle/skills/skill_content.h"
#include "content/tank_model.h"
#include "loot/loot_services.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/render/render_components.h"
#include "platform/scene_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/input_system.h"
#include "profile/hero_tanks_manager.h"
#include "profile/passive_skills_manager.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/pregame_tanks_scroll.h"

namespace ts {

namespace {

Color RarityColor(Rarity r) {
  switch (r) {
    case Rarity::Common: return Color::Hex(0xbfc7d1);
    case Rarity::Rare: return Color::Hex(0x4fa3ff);
    case Rarity::Epic: return Color::Hex(0xb66dff);
    case Rarity::Legendary: return Color::Hex(0xffb030);
  }
  // Reached only by a value outside the four enumerators, such as a bad cast; RarityTitle falls
  // back to "common" in the same case.
  return Color::white();
}

const char* RarityTitle(Rarity r) {
  switch (r) {
    case Rarity::Common: return "common";
    case Rarity::Rare: return "rare";
    case Rarity::Epic: return "epic";
    case Rarity::Legendary: return "legendary";
  }
  return "common";
}

// A bar whose maximum is not positive has no scale: it draws nothing.
float BarFill(float value, float max) { return max > 0 ? std::clamp(value / max, 0.0f, 1.0f) : 0.0f; }

struct Selected {
  PlayerManager* pm = nullptr;
  HeroTanksManager* cat = nullptr;
  TankSavedData* data = nullptr;
  const TankInfo* info = nullptr;
};

// Gathers what a purchase or refresh needs for one tank id. If either manager is absent, data and
// info both stay null, and an unknown id may leave them null too, so callers test the pointers
// before use.
Selected FindTank(const std::string& id) {
  Selected s;
  s.pm = PlayerManager::instance;
  s.cat = HeroTanksManager::instance;
  if (!s.pm || !s.cat) return s;
  s.data = s.pm->GetTankData(id);
  s.info = s.cat->GetTankInfo(id);
  return s;
}

}  // namespace

void PlayMenuSound(GameObject& go, const std::string& clip, float volume) {
  // The audio source is added on the first sound and reused afterwards. A clip that is not found
  // plays nothing, but the source stays on the object.
  auto* source = go.GetComponent<AudioSource>();
  if (!source) source = go.AddComponent<AudioSource>();
  if (auto c = AudioSystem::FindClip(clip)) source->PlayOneShot(c, volume);
}

// ------------------------------------------------------------------ skill widgets

void ButtonWithSkill::Awake() {
  if (!img) img = gameObject().GetComponent<Image>();
}

// Null means the tank has no skill in this slot: the stored view is reset and the whole object is
// hidden. Otherwise the view is copied, so the caller may pass the address of a local, as
// Garage::RefreshParams does.
void ButtonWithSkill::SetSkill(const SkillView* value) {
  hasSkill = value != nullptr;
  skill = value ? *value : SkillView{};
  gameObject().SetActive(hasSkill);
  if (img && hasSkill && !skill.icon.empty()) img->sprite = "circle";
  if (label) label->text = hasSkill ? skill.title : "";
}

void ButtonPassiveSkillCell::SetPassiveSkill(const PassiveSkill& s, int tankLevel) {
  skill = s;
  gameObject().name = "Passive_" + s.id;
  RefreshView(tankLevel);
}

void ButtonPassiveSkillCell::RefreshView(int tankLevel) {
  // The level of the first rank decides whether the skill looks open. If that rank opens at level
  // 3, a level 2 tank shows the cell at alpha 0.2 and a level 3 tank at full alpha; a skill
  // without ranks opens at 0.
  const int opensAt = skill.ranks.empty() ? 0 : skill.ranks.front().levelOpened;
  const float alpha = tankLevel >= opensAt ? 1.0f : 0.2f;
  if (imageIcon) imageIcon->color.a = alpha;
  if (label) {
    label->text = skill.title.empty() ? skill.id : skill.title;
    label->color.a = alpha;
  }
}

void ButtonPassiveSkillCell::Click() {
  if (garage) garage->ClickSkill(skill);
}

void PassiveSkillsPanel::Clear() {
  // The objects are destroyed before the list is emptied, since the list is what leads to them.
  for (const auto& c : cells)
    if (c) gameObject().engine().Destroy(&c->gameObject());
  cells.clear();
}

ButtonPassiveSkillCell* PassiveSkillsPanel::AddCell(const std::string& idSkill, int tankLevel) {
  PassiveSkillsManager* psm = PassiveSkillsManager::instance;
  const PassiveSkill* s = psm ? psm->GetPassiveSkill(idSkill) : nullptr;
  // An unknown id adds nothing, and since positions come from cells.size(), it leaves no gap in
  // the grid.
  if (!s || !cellPrefab) return nullptr;
  ButtonPassiveSkillCell* cell = cellPrefab(transform());
  if (!cell) return nullptr;
  const size_t i = cells.size();
  if (auto* rt = cell->gameObject().GetComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {1, 0};
    // Two columns fill from the right and upward from the bottom right corner: cells 0 and 1 sit
    // at (-47, 40) and (-137, 40), cell 2 starts the next row at (-47, 130).
    rt->anchoredPosition = {i % 2 == 1 ? -137.0f : -47.0f, static_cast<float>(i / 2) * 90 + 40};
  }
  cell->SetPassiveSkill(*s, tankLevel);
  cells.emplace_back(cell);
  return cell;
}

void PassiveSkillsPanel::SetPassiveSkills(const std::vector<PassiveSkillInfo>& skills, int tankLevel) {
  // The old cells must go first: AddCell places by the current count, so leftovers would push the
  // new ones up the grid.
  Clear();
  for (const PassiveSkillInfo& p : skills) AddCell(p.id, tankLevel);
}

// ------------------------------------------------------------------ buttons

void ButtonUpgradeTank::RefreshUpgradePrice(const TankSavedData& tankData, const TankInfo& tankInfo) {
  HeroTanksManager* cat = HeroTanksManager::instance;
  PlayerManager* pm = PlayerManager::instance;
  if (!cat || !pm) return;
  selectedTankId = tankData.id.value_or("");
  // Both costs are looked up by the level being bought, not the present one: a level 3 tank asks
  // for the price of level 4. Click uses the same + 1, so the shown and the charged price follow
  // one rule.
  price = cat->GetCountGoldForUpgrade(tankInfo.rarity, tankData.level + 1);
  countCardsForUpgrade = cat->GetCountCardsForUpgrade(tankData.level + 1);
  if (textUpgradePrice) textUpgradePrice->text = std::to_string(price);
  // The profile judges whether the upgrade can be made, and Click asks it the same question, so
  // the button's look and its effect rest on one test.
  SetIsActive(pm->IsAvailableUpgradeTank(selectedTankId));
}

void ButtonUpgradeTank::SetIsActive(bool value) {
  isActive = value;
  if (background) background->color = value ? ScreenStyle::kPrimary : ScreenStyle::kSecondary;
  if (imageArrowUp) imageArrowUp->color = value ? Color::white() : GarageLook::kPassiveLabel;
  if (textUpgrade) textUpgrade->color = value ? GarageLook::kActiveLabel : GarageLook::kPassiveLabel;
  if (textUpgradePrice) textUpgradePrice->color = value ? Color::white() : GarageLook::kShortPrice;
  if (shineGO) shineGO->SetActive(value);
  if (btn) btn->interactable = value;
}

bool ButtonUpgradeTank::Click() {
  Selected s = FindTank(selectedTankId);
  // The price is read again now: the button may show an older state than the profile.
  if (!s.pm || !s.cat || !s.info || !s.data || !s.pm->IsAvailableUpgradeTank(selectedTankId)) {
    // A refusal redraws the button from the current profile, so an outdated price or an active
    // look does not stay after the press.
    if (s.pm && s.info && s.data) RefreshUpgradePrice(*s.data, *s.info);
    return false;
  }
  // Both costs are read before the change below, because they depend on the level that
  // IncreaseTankLevel is about to raise.
  const int32_t gold = s.cat->GetCountGoldForUpgrade(s.info->rarity, s.data->level + 1);
  const int32_t cards = s.cat->GetCountCardsForUpgrade(s.data->level + 1);
  PlayMenuSound(gameObject(), "coin");
  int32_t level = 0;
  {
    // Gold and cards leave the inventory and the level reaches the garage as one change.
    PlayerManager::Change change(*s.pm);
    s.pm->IncGold(-gold);
    s.pm->IncCountCards(selectedTankId, -cards);
    level = s.pm->IncreaseTankLevel(selectedTankId);
  }
  // The event carries the level returned by the raise and the costs taken before it, so it
  // describes the purchase that was made.
  LogAnalyticsEvent("UpgradeTank", {{"TankID", selectedTankId},
                                    {"Level", std::to_string(level)},
                                    {"PriceCards", std::to_string(cards)},
                                    {"PriceGold", std::to_string(gold)}});
  return true;
}

void ButtonBuyTank::RefreshBuyPrice(const TankSavedData& tankData, const TankInfo& tankInfo) {
  HeroTanksManager* cat = HeroTanksManager::instance;
  PlayerManager* pm = PlayerManager::instance;
  if (!cat || !pm) return;
  selectedTankId = tankData.id.value_or("");
  countCardsForUpgrade = tankInfo.countCardsForBuy;
  countCardsInInventory = pm->GetCountCardsForTank(selectedTankId);
  priceCardInGems = cat->GetPriceCardInGems(tankInfo.rarity);
  // With 10 cards needed and 7 held, 3 are missing; at 5 gems a card the price shown is 15. With
  // 12 held the result is -2, and the price texts give way to the unlock caption.
  const int32_t missing = countCardsForUpgrade - countCardsInInventory;
  const bool short_ = missing > 0;
  if (text1) {
    text1->text = "for " + std::to_string(missing) + " cards";
    text1->gameObject().SetActive(short_);
  }
  if (textBuyPrice) {
    // The product is widened to 64 bits before multiplying, so a high card price times many cards
    // cannot overflow.
    textBuyPrice->text = std::to_string(static_cast<int64_t>(priceCardInGems) * missing);
    textBuyPrice->gameObject().SetActive(short_);
  }
  if (textUnlock) textUnlock->gameObject().SetActive(!short_);
  // Enough cards make the button active whatever the gem balance; otherwise the gems must cover
  // the missing cards.
  SetIsActive(!short_ || static_cast<int64_t>(pm->inventory.gems) >= static_cast<int64_t>(priceCardInGems) * missing);
}

void ButtonBuyTank::SetIsActive(bool value) {
  isActive = value;
  if (background) background->color = value ? ScreenStyle::kPrimary : ScreenStyle::kSecondary;
  for (Text* t : {text1.get(), textUnlock.get()})
    if (t) t->color = value ? GarageLook::kActiveLabel : GarageLook::kPassiveLabel;
  if (textBuyPrice) textBuyPrice->color = value ? Color::white() : GarageLook::kShortPrice;
  if (shineGO) shineGO->SetActive(value);
  if (btn) btn->interactable = value;
}

bool ButtonBuyTank::Click() {
  Selected s = FindTank(selectedTankId);
  // A level above 0 means the tank is already owned, so a second press on a button not yet
  // refreshed cannot charge again.
  if (!s.pm || !s.cat || !s.info || !s.data || s.data->level > 0) return false;
  const int32_t n = s.info->countCardsForBuy;
  const int32_t c = s.pm->GetCountCardsForTank(selectedTankId);
  const int32_t g = s.cat->GetPriceCardInGems(s.info->rarity);
  // This turns negative when more cards are held than needed. The value is used only where c < n,
  // so a surplus never pays gems back.
  const int64_t gems = static_cast<int64_t>(n - c) * g;
  if (c < n && s.pm->inventory.gems < gems) return false;
  PlayMenuSound(gameObject(), "coin");
  {
    PlayerManager::Change change(*s.pm);
    // The held cards go first and gems cover the rest. Needing 10 at 5 gems a card, a player with
    // 7 cards pays those 7 and 15 gems; one with 12 cards pays 10, keeps 2 and spends no gems.
    if (c < n) {
      s.pm->IncCountCards(selectedTankId, -c);
      // The narrowing cannot lose digits: the check above let only a cost within the gem balance
      // through.
      s.pm->IncGems(static_cast<int32_t>(-gems));
    } else {
      s.pm->IncCountCards(selectedTankId, -n);  // the cards above the price stay
    }
    // Raising the level from 0 is what makes the tank owned; cells and page alike test level > 0.
    s.pm->IncreaseTankLevel(selectedTankId);
  }
  LogAnalyticsEvent("BuyTank", {{"TankID", selectedTankId}, {"PriceGems", std::to_string(c < n ? gems : 0)}});
  return true;
}

// ------------------------------------------------------------------ the tank list

void GarageTanksScroll::Start() {
  // A list already built by a direct call to AddedCells is kept, along with the selection made
  // there.
  if (!built_) AddedCells(0);
}

// Rebuilds the list from the profile's tanks and presses the cell at indexSelected. If the
// profile, the cell factory or the scroll content is absent it returns before setting built_, so a
// later Start can still build.
void GarageTanksScroll::AddedCells(int indexSelected) {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !prefabTankCell || !scrollRect || !scrollRect->content) return;
  built_ = true;
  for (const Ref<RectTransform>& c : cells)
    if (c) gameObject().engine().Destroy(&c->gameObject());
  cells.clear();
  ButtonTankCell* toSelect = nullptr;
  int index = 0;
  if (pm->garage.tanks) {
    for (const auto& entry : *pm->garage.tanks) {
      if (!entry) continue;
      ButtonTankCell* cell = prefabTankCell(scrollRect->content->transform());
      if (!cell) break;
      cell->SetTankData(*entry);
      cells.emplace_back(cell->rt.get());
      // The index counts only entries that exist, so empty ones in the profile do not shift the
      // selection. An index outside the list selects nothing.
      if (index++ == indexSelected) toSelect = cell;
    }
  }
  RectTransform& content = *scrollRect->content;
  content.anchorMin = {0, 0};
  content.anchorMax = {0, 1};
  content.pivot = {0, 0.5f};
  content.sizeDelta.x = 2 * startBorder - spaceBetweenCells;
  // Slots overwrites the width set just above with one measured from the cells, and the cells then
  // take their places at once instead of sliding in.
  std::vector<float> xs = Slots(&content.sizeDelta.x);
  for (size_t k = 0; k < cells.size(); ++k)
    if (cells[k]) cells[k]->anchoredPosition.x = xs[k];
  // The press comes last because it walks the finished cell list to clear other selections, and
  // also writes the chosen id into the profile.
  if (toSelect) toSelect->Click();
}

// Computes the left edge of each cell and, if asked, the content width. With startBorder 10,
// spaceBetweenCells 8 and two cells 128 wide at scale 1, the edges are 10 and 146 and the width is
// 274 + 10 = 284.
std::vector<float> GarageTanksScroll::Slots(float* contentWidth) const {
  std::vector<float> xs;
  float x = startBorder;
  float end = startBorder;
  for (const Ref<RectTransform>& c : cells) {
    if (!c) {
      // A cell that is gone still gets an entry, so xs and cells share their indices, but it takes
      // up no room.
      xs.push_back(x);
      continue;
    }
    xs.push_back(x);
    // The current scale counts, so a selected cell that is growing pushes its right-hand
    // neighbours along frame by frame.
    end = x + c->sizeDelta.x * c->transform().localScale().x;
    x = end + spaceBetweenCells;
  }
  if (contentWidth) *contentWidth = startBorder + end;
  return xs;
}

void GarageTanksScroll::Update() {
  std::vector<float> xs = Slots(nullptr);
  const float step = slideSpeed * Time::deltaTime();
  for (size_t k = 0; k < cells.size(); ++k) {
    if (!cells[k]) continue;
    float& x = cells[k]->anchoredPosition.x;
    const float target = xs[k];
    // Moves at most one step towards the slot and lands exactly once within reach, so the cell
    // does not swing around its target. From 100 to 146 with step 10 it passes 110, 120, 130 and
    // 140, then takes 146.
    x = std::fabs(target - x) <= step ? target : x + (target > x ? step : -step);
  }
  float width = 0;
  Slots(&width);
  // The width changes only while cells are scaled, added or removed. The scroll position is
  // clamped after such a change, since the old offset may lie outside the new width.
  if (scrollRect && scrollRect->content && scrollRect->content->sizeDelta.x != width) {
    scrollRect->content->sizeDelta.x = width;
    scrollRect->Clamp();
  }
}

// Puts the cell list into the order of the profile's tanks by matching ids. Nothing is moved here:
// Update computes slots from the list order and slides the cells there.
void GarageTanksScroll::SortCells() {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !pm->garage.tanks) return;
  std::vector<Ref<RectTransform>> sorted;
  for (const auto& entry : *pm->garage.tanks) {
    if (!entry) continue;
    for (const Ref<RectTransform>& c : cells) {
      auto* cell = c ? c->gameObject().GetComponent<ButtonTankCell>() : nullptr;
      if (cell && cell->tankData.id == entry->id) {
        sorted.push_back(c);
        break;
      }
    }
  }
  cells = std::move(sorted);  // the cells then slide to their new slots
}

ButtonTankCell* GarageTanksScroll::SelectedCellComponent() const {
  for (const Ref<RectTransform>& c : cells)
    if (auto* cell = c ? c->gameObject().GetComponent<ButtonTankCell>() : nullptr; cell && cell->isSelected) return cell;
  return nullptr;
}

void GarageTanksScroll::RefreshSelectedCell() {
  ButtonTankCell* cell = SelectedCellComponent();
  PlayerManager* pm = PlayerManager::instance;
  if (!cell || !pm) return;
  // The cell keeps a copy of the saved data, so a purchase is not seen until the copy is replaced.
  // SetTankData also redraws it.
  if (const TankSavedData* d = pm->GetTankData(cell->tankData.id.value_or(""))) cell->SetTankData(*d);
}

// Leaves at most one cell selected and swaps the model on the stage. A null cell clears the
// selection but leaves the present model standing.
void GarageTanksScroll::SelectedCell(ButtonTankCell* cell) {
  for (const Ref<RectTransform>& c : cells)
    if (auto* b = c ? c->gameObject().GetComponent<ButtonTankCell>() : nullptr) b->SetSelected(b == cell);
  if (!cell) return;
  Engine& engine = gameObject().engine();
  // The old model goes before the new template is known to exist, so a tank without one shows an
  // empty stage and not the previous tank.
  if (tankPreviewObject) engine.Destroy(tankPreviewObject.get());
  tankPreviewObject = nullptr;
  const std::string id = cell->tankData.id.value_or("");
  const HeroTemplateDef* def = heroes ? heroes->Find(id) : nullptr;
  if (!viewTankContainer || !def) return;
  GameObject* model = engine.CreateObject("GarageTank_" + id, viewTankContainer.get());
  BuildTankModel(engine, *model, def->look);
  tankPreviewObject = model;
}

void ButtonTankCell::SetTankData(const TankSavedData& data) {
  tankData = data;
  gameObject().name = "GarageTank_" + data.id.value_or("");
  RefreshView();
}

void ButtonTankCell::RefreshView() {
  const std::string id = tankData.id.value_or("");
  HeroTanksManager* cat = HeroTanksManager::instance;
  PlayerManager* pm = PlayerManager::instance;
  const TankInfo* info = cat ? cat->GetTankInfo(id) : nullptr;
  const bool owned = tankData.level > 0;
  if (textName) textName->text = info ? info->name : id;
  if (textLevel) textLevel->text = std::to_string(tankData.level);
  if (iconImage) {
    // The body colour is assigned before the alpha, because the assignment replaces the whole
    // colour including its alpha. Tanks not owned then fade to 0.35.
    if (tanksScroll && tanksScroll->heroes)
      if (const HeroTemplateDef* def = tanksScroll->heroes->Find(id)) iconImage->color = def->look.body;
    iconImage->color.a = owned ? 1.0f : 0.35f;
  }
  if (lockImage) lockImage->gameObject().SetActive(!owned);
  if (info) SetRarity(info->rarity);
  const int32_t held = pm ? pm->GetCountCardsForTank(id) : 0;
  // The goal depends on ownership: an owned level 3 tank shows the cards for level 4, one not
  // owned shows the cards to buy it, and a tank missing from the catalogue shows 0.
  const int32_t need = !info ? 0 : owned ? (cat ? cat->GetCountCardsForUpgrade(tankData.level + 1) : 0) : info->countCardsForBuy;
  const bool max = info && tankData.level >= info->maxLevel;
  if (textCards) textCards->text = std::to_string(held);
  if (textNeedCards) textNeedCards->text = max ? "MAX" : std::to_string(need);
  // At the top level the bar is full whatever is held. Otherwise 5 of 10 cards fill half, 12 of 10
  // stop at full, and a need of 0 leaves the bar empty.
  if (cardsBar) cardsBar->fillAmount = max ? 1.0f : BarFill(static_cast<float>(held), static_cast<float>(need));
}

void ButtonTankCell::SetRarity(Rarity rarity) {
  // The enumerator's number is used as a count from 0, so value 2 lights three stars. Reordering
  // the Rarity enum would change the stars shown.
  const int stars = static_cast<int>(rarity) + 1;
  Image* s[] = {imageStar1.get(), imageStar2.get(), imageStar3.get(), imageStar4.get()};
  for (int i = 0; i < 4; ++i) {
    if (!s[i]) continue;
    s[i]->gameObject().SetActive(i < stars);
    s[i]->color = RarityColor(rarity);
  }
}

void ButtonTankCell::SetSelected(bool value) {
  // An unchanged state returns early, so selecting the same cell again does not restart its
  // scaling.
  if (value == isSelected) return;
  isSelected = value;
  if (selectedObj) selectedObj->SetActive(value);
  const float target = value ? scaleSelected : scaleNormal;
  RefreshView();
  // An object that is not active takes its final scale directly instead of starting a sequence.
  if (!isActiveAndEnabled()) {
    transform().SetLocalScale(Vector3(target, target, 1));
    return;
  }
  // The running sequence is stopped first; otherwise two of them would write opposing scales on
  // the same transform.
  StopSequence("ScaleTo");
  StartSequence("ScaleTo", ScaleTo(target));
}

Sequence ButtonTankCell::ScaleTo(float target) {
  Transform& t = transform();
  // Starts from the present scale, so a change of mind halfway continues without a jump. From 1.0
  // to 1.2, half the duration gives 1.1.
  const float from = t.localScale().x;
  const float start = Time::time();
  while (scaleDuration > 0 && Time::time() - start < scaleDuration) {
    float s = from + (target - from) * std::clamp((Time::time() - start) / scaleDuration, 0.0f, 1.0f);
    t.SetLocalScale(Vector3(s, s, 1));
    co_await NextFrame();
  }
  // The last frame in the loop usually falls short of the end, so the exact target is set here. A
  // duration of zero or less skips the loop and comes straight to this line.
  t.SetLocalScale(Vector3(target, target, 1));
}

void ButtonTankCell::Click() {
  PlayerManager* pm = PlayerManager::instance;
  // The list clears the other cells as it selects this one; a cell without a list can only mark
  // itself.
  if (tanksScroll) tanksScroll->SelectedCell(this);
  else SetSelected(true);
  if (pm) {
    // The id is stored before RefreshGarage, so whatever that call redraws can already read the
    // new selection.
    pm->garage.selectedGarageTankId = tankData.id.value_or("");
    pm->RefreshGarage();
  }
}

// ------------------------------------------------------------------ the page

void Garage::Awake() { instance = this; }

void Garage::OnDestroy() {
  // Clears the slot only if it still points here, so a page that registered itself later is not
  // dropped when this one goes.
  if (instance == this) instance = nullptr;
}

void Garage::Start() {
  if (HeroTanksManager* cat = HeroTanksManager::instance) {
    // These maxima are the full length of the health and power bars in RefreshParams, so bars of
    // different tanks can be compared.
    maxHealthAllTanks = cat->GetMaxHealthAllTanks();
    maxPowerAllTanks = cat->GetMaxPowerAllTanks();
  }
  Log::Info("maxHealthAllTanks = " + std::to_string(maxHealthAllTanks));
  Log::Info("maxPowerAllTanks = " + std::to_string(maxPowerAllTanks));
  // The pop-up and the level effect are built without being hidden, so the page switches both off
  // as it starts.
  HidePopup();
  if (levelUpPS) levelUpPS->SetActive(false);
}

void Garage::Update() {
  // A back press is ignored during loading; otherwise it closes the pop-up if that is open and
  // does nothing else here.
  if (LoadingScreenManager::IsLoading() || !Input::backPressed()) return;
  if (popUpGameObject && popUpGameObject->activeSelf()) HidePopup();
}

SkillView Garage::FindSkill(const std::string& name) const {
  SkillView v;
  // The name stands in as the title, so a skill missing from the library, or one without a title,
  // still shows some text.
  v.name = v.title = name;
  if (skills)
    if (const SkillDef* d = skills->Find(name)) {
      if (!d->title.empty()) v.title = d->title;
      v.description = d->description;
      v.icon = d->icon;
      v.iconLarge = d->iconLarge;
    }
  return v;
}

// Redraws the whole panel for the tank stored in the profile. It returns without touching a widget
// when the tank or the catalogue cannot be found, which leaves the previous figures on view.
void Garage::RefreshParams() {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) {
    LogNoPlayerManager("Garage");
    return;
  }
  Selected s = FindTank(pm->garage.selectedGarageTankId.value_or(""));
  if (!s.cat || !s.info || !s.data) return;
  const int L = s.data->level;
  // Values are cut to whole numbers before subtracting, so the increase matches the figures on
  // screen: 100.6 and 112.5 show as 100 and +12.
  const int h = static_cast<int>(s.cat->GetTankHealth(*s.info, L));
  const int p = static_cast<int>(s.cat->GetTankPower(*s.info, L));
  const int h1 = static_cast<int>(s.cat->GetTankHealth(*s.info, L + 1));
  const int p1 = static_cast<int>(s.cat->GetTankPower(*s.info, L + 1));
  if (imageBarHealth) imageBarHealth->fillAmount = BarFill(static_cast<float>(h), maxHealthAllTanks);
  if (imageBarPower) imageBarPower->fillAmount = BarFill(static_cast<float>(p), maxPowerAllTanks);
  if (textHealth) textHealth->text = std::to_string(h);
  if (textPower) textPower->text = std::to_string(p);
  if (textHealthIncrease) textHealthIncrease->text = "+" + std::to_string(h1 - h);
  if (textPowerIncrease) textPowerIncrease->text = "+" + std::to_string(p1 - p);
  if (textName) textName->text = s.info->name;
  // The next level's figures were computed above even at the top level; the markers and increases
  // that would show them are hidden here.
  const bool max = L >= s.info->maxLevel;
  if (textLevel) textLevel->text = max ? "MAX" : std::to_string(L);
  for (GameObject* m : {imageUpHealth.get(), imageUpPower.get()})
    if (m) m->SetActive(!max);
  for (Text* t : {textHealthIncrease.get(), textPowerIncrease.get()})
    if (t) t->gameObject().SetActive(!max);
  const bool owned = L > 0;
  // Level 0 shows the buy button, and an owned tank below its maximum the upgrade button. At the
  // maximum neither shows. Prices are refreshed only on the button that is shown.
  if (buttonUpgrade) {
    buttonUpgrade->gameObject().SetActive(owned && !max);
    if (owned && !max) buttonUpgrade->RefreshUpgradePrice(*s.data, *s.info);
  }
  if (buttonBuyTank) {
    buttonBuyTank->gameObject().SetActive(!owned);
    if (!owned) buttonBuyTank->RefreshBuyPrice(*s.data, *s.info);
  }
  if (textTitleRarity) {
    textTitleRarity->text = RarityTitle(s.info->rarity);
    textTitleRarity->color = RarityColor(s.info->rarity);
  }
  // Both views are locals. They may be passed by address because SetSkill copies what it receives.
  SkillView s1 = FindSkill(s.info->skill1), s2 = FindSkill(s.info->skill2);
  if (buttonActiveSkill1) buttonActiveSkill1->SetSkill(s.info->skill1.empty() ? nullptr : &s1);
  if (buttonActiveSkill2) buttonActiveSkill2->SetSkill(s.info->skill2.empty() ? nullptr : &s2);
  // This destroys and rebuilds the passive cells on each refresh, so nothing should keep a pointer
  // to one of them; the page remembers the chosen passive skill by id.
  if (passiveSkillsPanel) passiveSkillsPanel->SetPassiveSkills(s.info->passiveSkills, L);
}

bool Garage::ClickUpgrade() {
  if (!buttonUpgrade) return false;
  // The button's own check decides; a refused click changes nothing, not even the effect.
  if (!buttonUpgrade->Click()) return false;
  if (levelUpPS) levelUpPS->SetActive(true);
  // A second upgrade while the effect is showing cancels the pending switch-off, so the effect
  // lasts 11 seconds from the latest upgrade.
  CancelInvoke("DisablePS");
  Invoke("DisablePS", 11);
  // The cell must reread the profile after the purchase, since it draws from its own copy of the
  // level.
  if (tanksScroll) tanksScroll->RefreshSelectedCell();
  upgradesMade = upgradesMade + 1;
  return true;
}

bool Garage::ClickBuy() {
  // A refused purchase ends here, so the cell is redrawn only after the tank has been bought.
  if (!buttonBuyTank || !buttonBuyTank->Click()) return false;
  if (tanksScroll) tanksScroll->RefreshSelectedCell();
  return true;
}

void Garage::ClickBack() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->OpenMainMenu();
}

// Works as a toggle: pressing the skill already selected closes the pop-up, and so does a null
// button. The passive selection is cleared first, so the two kinds of skill are never selected
// together.
void Garage::ClickSkill(ButtonWithSkill* button) {
  selectedPassiveSkill.clear();
  if (!button || selectedActiveSkill == button) {
    selectedActiveSkill = nullptr;
    HidePopup();
    return;
  }
  selectedActiveSkill = button;
  ShowPopup();
}

void Garage::ClickSkill(const PassiveSkill& passiveSkill) {
  selectedActiveSkill = nullptr;
  // The comparison is by id, because the cell that was pressed may have been rebuilt since the
  // previous press.
  if (selectedPassiveSkill == passiveSkill.id) {
    selectedPassiveSkill.clear();
    HidePopup();
    return;
  }
  selectedPassiveSkill = passiveSkill.id;
  ShowPopup();
}

void Garage::ShowPopup() {
  if (!popUpGameObject) return;
  auto set = [](Ref<Text>& t, const std::string& s) {
    if (t) t->text = s;
  };
  // An active selection takes precedence over a passive one. With neither, or with a passive id
  // that is not found, the function returns before the pop-up is switched on.
  if (selectedActiveSkill && selectedActiveSkill->GetSkill()) {
    const SkillView& v = *selectedActiveSkill->GetSkill();
    set(textTitle, v.title);
    set(textType, "ACTIVE SKILL");
    set(textDescription, v.description);
    set(textLevelOpened, "");
  } else if (!selectedPassiveSkill.empty()) {
    PassiveSkillsManager* psm = PassiveSkillsManager::instance;
    const PassiveSkill* s = psm ? psm->GetPassiveSkill(selectedPassiveSkill) : nullptr;
    if (!s) return;
    set(textTitle, s->title.empty() ? s->id : s->title);
    set(textType, "PASSIVE SKILL");
    set(textDescription, s->description);
    // The manager needs no second null test, as s can only have come from it. A positive k names
    // the level of the next opening, for example "OPENED IN 5 LEVEL"; otherwise the line reads
    // "MAX LEVEL".
    const int32_t k = psm->GetNextLevelOpened(*s);
    set(textLevelOpened, k > 0 ? "OPENED IN " + std::to_string(k) + " LEVEL" : "MAX LEVEL");
  } else {
    return;
  }
  popUpGameObject->SetActive(true);
}

void Garage::HidePopup() {
  if (popUpGameObject) popUpGameObject->SetActive(false);
}

void Garage::DisablePS() {
  if (levelUpPS) levelUpPS->SetActive(false);
}

// ------------------------------------------------------------------ building the page

namespace {

// Builds one cell with blank texts and connects its widgets to ButtonTankCell. AddedCells calls it
// through prefabTankCell and then fills it with SetTankData, which sets the name, level, cards and
// stars.
ButtonTankCell* BuildGarageCell(Engine& engine, Transform& content, GarageTanksScroll& scroll) {
  // The pivot sits on the left edge, which is what Slots assumes when it treats a cell's x as its
  // left side. A centred pivot would shift the row by half a cell.
  RectTransform* rt = MakeRect(engine, content, "GarageTank", {0, 0.5f}, {0, 0.5f}, {}, {128, 140}, {0, 0.5f});
  auto* cell = rt->gameObject().AddComponent<ButtonTankCell>();
  cell->rt = rt;
  cell->tanksScroll = &scroll;
  RectTransform* frame = MakeRect(engine, rt->transform(), "Selected", {0, 0}, {1, 1}, {}, {10, 10});
  AddImage(*frame, "rounded", ScreenStyle::kAccent);
  // The frame starts hidden to agree with a cell that is not selected; SetSelected ignores a value
  // that does not change, so it would not hide the frame itself.
  frame->gameObject().SetActive(false);
  cell->selectedObj = &frame->gameObject();
  RectTransform* back = MakeFill(engine, rt->transform(), "Background");
  AddImage(*back, "rounded", ScreenStyle::kPanelLight, true);
  RectTransform* icon = MakeRect(engine, rt->transform(), "Icon", {0.5f, 1}, {0.5f, 1}, {0, -38}, {76, 40});
  cell->iconImage = AddImage(*icon, "rounded", Color::Hex(0x4f8a3c));
  RectTransform* lock = MakeRect(engine, icon->transform(), "Lock", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {26, 26});
  cell->lockImage = AddImage(*lock, "circle", Color(0.1f, 0.1f, 0.12f, 0.9f));
  RectTransform* level = MakeRect(engine, rt->transform(), "Level", {1, 1}, {1, 1}, {-16, -14}, {30, 24});
  cell->textLevel = AddText(*level, "", 18, ScreenStyle::kAccent);
  RectTransform* name = MakeRect(engine, rt->transform(), "Name", {0, 0}, {1, 0}, {0, 52}, {-8, 26});
  cell->textName = AddText(*name, "", 19, Color::white());
  RectTransform* barBack = MakeRect(engine, rt->transform(), "CardsBar", {0, 0}, {1, 0}, {0, 22}, {-20, 24});
  AddImage(*barBack, "rounded", Color(0, 0, 0, 0.5f));
  RectTransform* bar = MakeFill(engine, barBack->transform(), "Fill");
  cell->cardsBar = AddImage(*bar, "", Color(0.3f, 0.75f, 0.35f, 0.9f));
  // The Filled type with a horizontal method lets RefreshView draw the progress through fillAmount
  // alone.
  cell->cardsBar->type = ImageType::Filled;
  cell->cardsBar->fillMethod = FillMethod::Horizontal;
  RectTransform* cards = MakeRect(engine, barBack->transform(), "Cards", {0, 0}, {0.5f, 1}, {-6, 0}, {}, {0, 0.5f});
  cell->textCards = AddText(*cards, "0", 16, Color::white(), UiTextAlign::MiddleRight);
  AddText(*MakeFill(engine, barBack->transform(), "Slash"), "/", 16, Color::white());
  RectTransform* need = MakeRect(engine, barBack->transform(), "NeedCards", {0.5f, 0}, {1, 1}, {6, 0}, {}, {0, 0.5f});
  cell->textNeedCards = AddText(*need, "", 16, Color::white(), UiTextAlign::MiddleLeft);
  // Pointers to the fields let the loop store each star in its own member. The stars stand 15
  // apart, at x = 16, 31, 46 and 61.
  Ref<Image>* stars[] = {&cell->imageStar1, &cell->imageStar2, &cell->imageStar3, &cell->imageStar4};
  for (int i = 0; i < 4; ++i) {
    RectTransform* s = MakeRect(engine, rt->transform(), "Star" + std::to_string(i + 1), {0, 1}, {0, 1},
                                {16.0f + 15.0f * static_cast<float>(i), -12}, {11, 11});
    *stars[i] = AddImage(*s, "circle", Color::white());
  }
  // The listener holds a Ref and tests it before the call, since AddedCells destroys cells when it
  // rebuilds the list.
  rt->gameObject().AddComponent<Button>()->onClick.AddListener([self = Ref<ButtonTankCell>(cell)] {
    if (self) self->Click();
  });
  return cell;
}

ButtonPassiveSkillCell* BuildPassiveCell(Engine& engine, Transform& parent, Garage& garage) {
  // The position is left at zero because PassiveSkillsPanel::AddCell sets it from the cell's index
  // once this returns.
  RectTransform* rt = MakeRect(engine, parent, "Passive", {1, 0}, {1, 0}, {}, {80, 80});
  auto* cell = rt->gameObject().AddComponent<ButtonPassiveSkillCell>();
  cell->garage = &garage;
  cell->imageIcon = AddImage(*rt, "rounded", Color(0.35f, 0.55f, 0.75f, 1), true);
  RectTransform* label = MakeFill(engine, rt->transform(), "Text");
  cell->label = AddText(*label, "", 15, Color::white());
  rt->gameObject().AddComponent<Button>()->onClick.AddListener([self = Ref<ButtonPassiveSkillCell>(cell)] {
    if (self) self->Click();
  });
  return cell;
}

// Builds one row of the panel and returns the text of its value; the bar, the increase and the
// marker come back through the reference parameters. Rows are 46 high and are placed at -54 and
// -102, which leaves 2 between them.
Text* StatLine(Engine& engine, Transform& parent, const std::string& name, const std::string& caption, float y,
               Color barColor, Ref<Image>& bar, Ref<Text>& increase, Ref<GameObject>& marker) {
  RectTransform* row = MakeRect(engine, parent, name, {0, 1}, {1, 1}, {0, y}, {-40, 46}, {0.5f, 1});
  RectTransform* cap = MakeRect(engine, row->transform(), "Caption", {0, 1}, {0.5f, 1}, {0, 0}, {0, 20}, {0, 1});
  AddText(*cap, caption, 17, ScreenStyle::kTextDim, UiTextAlign::MiddleLeft);
  RectTransform* back = MakeRect(engine, row->transform(), "Bar", {0, 0}, {1, 0}, {0, 2}, {0, 22}, {0.5f, 0});
  AddImage(*back, "rounded", Color(0, 0, 0, 0.45f));
  RectTransform* fill = MakeFill(engine, back->transform(), "Fill");
  bar = AddImage(*fill, "", barColor);
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  RectTransform* value = MakeRect(engine, back->transform(), "Value", {0, 0}, {1, 1}, {10, 0}, {-20, 0});
  Text* t = AddText(*value, "0", 18, Color::white(), UiTextAlign::MiddleLeft);
  RectTransform* up = MakeRect(engine, row->transform(), "Up", {1, 1}, {1, 1}, {-70, -10}, {14, 14});
  AddImage(*up, "circle", Color(0.35f, 0.9f, 0.4f, 1));
  marker = &up->gameObject();
  RectTransform* inc = MakeRect(engine, row->transform(), "Increase", {1, 1}, {1, 1}, {0, -10}, {60, 20}, {1, 0.5f});
  increase = AddText(*inc, "", 18, Color(0.35f, 0.9f, 0.4f, 1), UiTextAlign::MiddleRight);
  return t;
}

}  // namespace

// Registers the scene without building it: the objects appear when the stored step runs. The step
// keeps references to engine and heroes, so both must outlive the registration, while the skill
// library is shared by pointer and stays alive with it.
void RegisterGarageScene(Engine& engine, const HeroTemplates& heroes, std::shared_ptr<const SkillLibrary> skills) {
  SceneDef def;
  def.steps.push_back([&engine, &heroes, skills] {
    GameObject* canvas = MakeScreenCanvas(engine, "GarageCanvas", 5);
    auto* page = canvas->AddComponent<Garage>();
    page->skills = skills;
    Transform& root = canvas->transform();
    RectTransform* area = MakeFill(engine, root, "GaragePanel");
    area->gameObject().AddComponent<FocusScope>()->priority = 0;

    // The tank list above the tab bar.
    RectTransform* view = MakeRect(engine, area->transform(), "GarageTanksScroll", {0, 0}, {1, 0}, {0, 122}, {-40, 168},
                                   {0.5f, 0});
    AddImage(*view, "rounded", Color(0, 0, 0, 0.35f), true);
    view->gameObject().AddComponent<RectMask2D>();
    auto* scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->vertical = false;
    // The content starts with no width; AddedCells and later Update set it from the cells.
    scroll->content = MakeRect(engine, view->transform(), "Content", {0, 0}, {0, 1}, {}, {0, 0}, {0, 0.5f});
    auto* tanks = view->gameObject().AddComponent<GarageTanksScroll>();
    tanks->scrollRect = scroll;
    tanks->heroes = &heroes;
    // The factory is stored in the same component it captures, so the plain pointer to tanks lasts
    // as long as the function does.
    tanks->prefabTankCell = [&engine, tanks](Transform& parent) { return BuildGarageCell(engine, parent, *tanks); };
    page->tanksScroll = tanks;

    // The figures panel at the right.
    RectTransform* panel = MakeRect(engine, area->transform(), "TankPanel", {1, 0}, {1, 1}, {-20, 300}, {430, -400},
                                    {1, 0});
    AddImage(*panel, "rounded", ScreenStyle::kPanel, true);
    RectTransform* name = MakeRect(engine, panel->transform(), "TankName", {0, 1}, {1, 1}, {0, -12}, {-120, 40}, {0.5f, 1});
    page->textName = AddText(*name, "", 30, Color::white());
    RectTransform* level = MakeRect(engine, panel->transform(), "TankLevel", {1, 1}, {1, 1}, {-14, -12}, {80, 40}, {1, 1});
    AddImage(*level, "rounded", ScreenStyle::kPanelLight);
    page->textLevel = AddText(*MakeFill(engine, level->transform(), "Text"), "", 24, ScreenStyle::kAccent);
    RectTransform* rarity = MakeRect(engine, panel->transform(), "Rarity", {0, 1}, {0, 1}, {20, -14}, {120, 36}, {0, 1});
    page->textTitleRarity = AddText(*rarity, "", 20, Color::white(), UiTextAlign::MiddleLeft);
    page->textHealth = StatLine(engine, panel->transform(), "Health", "HEALTH", -54, Color(0.3f, 0.8f, 0.35f, 1),
                                page->imageBarHealth, page->textHealthIncrease, page->imageUpHealth);
    page->textPower = StatLine(engine, panel->transform(), "Power", "POWER", -102, Color(0.95f, 0.45f, 0.25f, 1),
                               page->imageBarPower, page->textPowerIncrease, page->imageUpPower);

    // Active skills (left) and passive skills (right) in the middle band.
    RectTransform* skillsBand = MakeRect(engine, panel->transform(), "Skills", {0, 1}, {1, 1}, {0, -144}, {-20, 100},
                                         {0.5f, 1});
    for (int i = 0; i < 2; ++i) {
      RectTransform* b = MakeRect(engine, skillsBand->transform(), "ButtonActiveSkill" + std::to_string(i + 1),
                                  {0, 0.5f}, {0, 0.5f}, {56.0f + 96.0f * static_cast<float>(i), 10}, {72, 72});
      AddImage(*b, "circle", Color(0.2f, 0.45f, 0.7f, 1), true);
      auto* w = b->gameObject().AddComponent<ButtonWithSkill>();
      RectTransform* l = MakeRect(engine, b->transform(), "Title", {0.5f, 0}, {0.5f, 0}, {0, -14}, {110, 22});
      w->label = AddText(*l, "", 14, Color::white());
      // The widget is captured as a Ref and unwrapped on each press. Should it be gone, ClickSkill
      // receives null and closes the pop-up.
      b->gameObject().AddComponent<Button>()->onClick.AddListener([page, w = Ref<ButtonWithSkill>(w)] {
        page->ClickSkill(w.get());
      });
      (i == 0 ? page->buttonActiveSkill1 : page->buttonActiveSkill2) = w;
    }
    RectTransform* passive = MakeRect(engine, skillsBand->transform(), "PassiveSkills", {1, 0}, {1, 1}, {0, 0}, {190, 0},
                                      {1, 0.5f});
    auto* pp = passive->gameObject().AddComponent<PassiveSkillsPanel>();
    pp->cellPrefab = [&engine, page](Transform& parent) { return BuildPassiveCell(engine, parent, *page); };
    page->passiveSkillsPanel = pp;

    // One button: upgrade (owned) or buy (not owned).
    MadeButton up = MakeButton(engine, panel->transform(), "ButtonUpgrade", "", {0.5f, 0}, {0.5f, 0}, {0, 38}, {380, 62},
                               ScreenStyle::kPrimary, 30, [page] { page->ClickUpgrade(); });
    // The component sits on the button's own object, so switching it off in RefreshParams hides
    // the label, price and icons together.
    auto* upgrade = up.button->gameObject().AddComponent<ButtonUpgradeTank>();
    upgrade->btn = up.button;
    upgrade->background = up.background;
    RectTransform* upLabel = MakeRect(engine, up.button->transform(), "Label", {0, 0}, {0.55f, 1}, {0, 0}, {}, {0, 0.5f});
    upgrade->textUpgrade = AddText(*upLabel, "UPGRADE", 30, GarageLook::kActiveLabel);
    RectTransform* arrow = MakeRect(engine, up.button->transform(), "Arrow", {0, 0.5f}, {0, 0.5f}, {26, 0}, {22, 22});
    upgrade->imageArrowUp = AddImage(*arrow, "circle", Color::white());
    RectTransform* upPrice = MakeRect(engine, up.button->transform(), "Price", {1, 0.5f}, {1, 0.5f}, {-50, 0}, {140, 40},
                                      {1, 0.5f});
    upgrade->textUpgradePrice = AddText(*upPrice, "", 28, Color::white(), UiTextAlign::MiddleRight);
    RectTransform* coin = MakeRect(engine, up.button->transform(), "Gold", {1, 0.5f}, {1, 0.5f}, {-28, 0}, {28, 28});
    AddImage(*coin, "circle", ScreenStyle::kGold);
    RectTransform* shine = MakeRect(engine, up.button->transform(), "Shine", {0, 1}, {1, 1}, {0, -6}, {-30, 6}, {0.5f, 1});
    AddImage(*shine, "rounded", Color(1, 1, 1, 0.3f));
    upgrade->shineGO = &shine->gameObject();
    page->buttonUpgrade = upgrade;

    // This has the same place and size as the upgrade button. They do not overlap in use, since
    // RefreshParams shows at most one of them.
    MadeButton buy = MakeButton(engine, panel->transform(), "ButtonBuyTank", "", {0.5f, 0}, {0.5f, 0}, {0, 38}, {380, 62},
                                ScreenStyle::kPrimary, 30, [page] { page->ClickBuy(); });
    auto* buyTank = buy.button->gameObject().AddComponent<ButtonBuyTank>();
    buyTank->btn = buy.button;
    buyTank->background = buy.background;
    RectTransform* t1 = MakeRect(engine, buy.button->transform(), "Text1", {0, 0}, {0.6f, 1}, {12, 0}, {}, {0, 0.5f});
    buyTank->text1 = AddText(*t1, "", 26, GarageLook::kActiveLabel, UiTextAlign::MiddleLeft);
    RectTransform* bp = MakeRect(engine, buy.button->transform(), "Price", {1, 0.5f}, {1, 0.5f}, {-50, 0}, {120, 40},
                                 {1, 0.5f});
    buyTank->textBuyPrice = AddText(*bp, "", 28, Color::white(), UiTextAlign::MiddleRight);
    // The gem hangs under the price object, which RefreshBuyPrice switches off when no cards are
    // missing, so the icon leaves with the price and the unlock caption stands alone.
    RectTransform* gem = MakeRect(engine, bp->transform(), "Gem", {1, 0.5f}, {1, 0.5f}, {22, 0}, {26, 26});
    AddImage(*gem, "circle", ScreenStyle::kGems);
    RectTransform* unlock = MakeFill(engine, buy.button->transform(), "Unlock");
    buyTank->textUnlock = AddText(*unlock, "UNLOCK", 32, GarageLook::kActiveLabel);
    page->buttonBuyTank = buyTank;

    // The effect of a new level: a ring that shows for a while over the turntable.
    RectTransform* ps = MakeRect(engine, area->transform(), "LevelUpEffect", {0, 1}, {0, 1}, {330, -250}, {260, 260});
    AddImage(*ps, "circle", Color(1, 0.9f, 0.3f, 0.18f));
    page->levelUpPS = &ps->gameObject();

    MakeButton(engine, area->transform(), "ButtonGarageBack", "BACK", {0, 1}, {0, 1}, {100, -130}, {160, 60},
               ScreenStyle::kSecondary, 28, [page] { page->ClickBack(); });

    // The skill pop-up over the page.
    RectTransform* pop = MakeFill(engine, root, "SkillPopup");
    AddImage(*pop, "", Color(0, 0, 0, 0.55f), true);
    // The higher priority, 20 against the page's 0, puts the pop-up's focus scope ahead of the
    // page's.
    pop->gameObject().AddComponent<FocusScope>()->priority = 20;
    // Closing forgets the selection, so the next press on the same skill opens it again.
    auto closePopup = [page] {
      page->selectedActiveSkill = nullptr;
      page->selectedPassiveSkill.clear();
      page->HidePopup();
    };
    // Back and the OK button share one closure, so both ways of closing also clear the selection.
    pop->gameObject().AddComponent<BackHandler>()->onBack = closePopup;
    RectTransform* box = MakeRect(engine, pop->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {560, 340});
    AddImage(*box, "rounded", ScreenStyle::kPanel, true);
    // Makes one text line across the box at height y. It captures local variables by reference, so
    // it must not be kept beyond this step.
    auto line = [&](const std::string& n, float y, float size, Color c, float h) {
      RectTransform* r = MakeRect(engine, box->transform(), n, {0, 1}, {1, 1}, {0, y}, {-40, h}, {0.5f, 1});
      return AddText(*r, "", size, c);
    };
    page->textTitle = line("Title", -20, 34, ScreenStyle::kAccent, 44);
    page->textType = line("Type", -66, 20, ScreenStyle::kTextDim, 28);
    page->textDescription = line("Description", -100, 22, Color::white(), 110);
    page->textLevelOpened = line("LevelOpened", -214, 24, GarageLook::kActiveLabel, 32);
    MadeButton close = MakeButton(engine, box->transform(), "ButtonSkillPopupClose", "OK", {0.5f, 0}, {0.5f, 0}, {0, 46},
                                  {200, 60}, ScreenStyle::kPrimary, 28, closePopup);
    pop->gameObject().GetComponent<FocusScope>()->defaultButton = close.button;
    page->popUpGameObject = &pop->gameObject();

    // The turntable stage, the tank left of the panel.
    GameObject* light = engine.CreateObject("GarageLight");
    light->transform().SetLocalRotation(Quaternion::Euler(50, -30, 0));
    light->AddComponent<Light>()->intensity = 1.1f;
    GameObject* cam = engine.CreateObject("GarageCamera");
    cam->transform().SetLocalPosition({2.6f, 3.2f, -9.5f});
    cam->transform().SetLocalRotation(Quaternion::Euler(22, 0, 0));
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50;
    camera->backgroundColor = Color::Hex(0x1b2733);
    GameObject* disc = engine.CreateObject("GarageTurntable");
    auto* plate = disc->AddComponent<GroundSprite>();
    plate->sprite = "circle";
    plate->size = {5.0f, 5.0f};
    plate->color = Color(0.27f, 0.34f, 0.42f, 1);
    // SelectedCell creates each tank model as a child of this container, so the starting angle and
    // the turntable apply to whichever tank is shown.
    GameObject* spin = engine.CreateObject("GarageTankContainer");
    spin->transform().SetLocalRotation(Quaternion::Euler(0, 200, 0));
    spin->AddComponent<TankTurntable>()->degreesPerSecond = 20;
    // SelectedCell returns before building a model while this is unset, so it has to be assigned
    // before the first cell is pressed.
    tanks->viewTankContainer = &spin->transform();
  });
  engine.scenes().Register("Garage", std::move(def));
}

}  // namespace ts
