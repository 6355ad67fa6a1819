/*
 * Turns experience into hero levels, and levels into perks the player picks from a window. A kill
 * or a direct award goes through AddExp; when the level rises, the levels gained pass to
 * LevelUpButton, which counts them as upgrades, opens the window and pauses the battle. A pick by
 * touch or by key ends in ClickUpgradeSpell, which has PerksManager take the perk's next option,
 * raise the hero's parameter and draw a new offer. The parts meet through the static PerksManager
 * instance and by searching the engine for the button. BuildPerkUi makes and wires all of it.
 */
#include "battle/rewards/perks.h"

#include <algorithm>

#include "battle/core/battle_content.h"
#include "battle/core/game_manager.h"
#include "battle/rewards/bonus_effects.h"
#include "battle/weapons/weapon_links.h"
#include "platform/audio/audio_system.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui/back_action.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_system.h"
#include "profile/level_words.h"

namespace ts {


// False when all options are taken and also when the perk has none, so such a perk drops out of
// the draw.
bool PerkInfo::HasOptionLeft() const {
  return std::any_of(options.begin(), options.end(), [](const PerkOption& o) { return !o.isActive; });
}

// ---------------------------------------------------------------- experience

void HeroExperience::Awake() {
  // The newest component takes the slot. The kill handler below compares against it, so an older
  // one still alive stops counting kills.
  instance = this;
  // A kill's experience; enemies that die after the hero give nothing.
  kills_.token = BattleEvents::Of(gameObject().engine()).kills.Subscribe(KillOrder::experience, [this](TankKilled& k) {
    if (instance == this && GameManager::isHeroAlive) AddExp(k.experience);
  });
}
void HeroExperience::OnDestroy() {
  // Clears the slot only if it is still its own; a newer component may already have taken it.
  if (instance == this) instance = nullptr;
  // Find can come back empty when the event bus is already gone, so the result is tested before
  // unsubscribing.
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) events->kills.Unsubscribe(kills_.token);
  kills_.token = 0;
}
// Adding nothing still runs the whole update, so the bar and the level text match currentExp from
// the start.
void HeroExperience::Start() { AddExp(0); }

// Each step is the cost of leaving one level. With steps {100, 200}, 99 experience gives level 1,
// 100 gives level 2, and 300 or more stays at 2, the size of the table: paying the last step gains
// no level. An empty table gives 0.
int HeroExperience::LevelForExp(const std::vector<int>& steps, int exp) {
  int rest = exp;
  for (size_t i = 0; i < steps.size(); ++i) {
    rest -= steps[i];
    if (rest < 0) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(steps.size());
}

// Percent of the current step already paid, rounded down. With steps {100, 200} and 150
// experience, 50 is left after the first step, and 50 of 200 gives 25. Once the whole table is
// paid the result is 0, so the bar stands empty at the top.
int HeroExperience::ProgressForExp(const std::vector<int>& steps, int exp) {
  int rest = exp;
  for (int s : steps) {
    if (rest < s) return s > 0 ? rest * 100 / s : 0;
    rest -= s;
  }
  return 0;
}

void HeroExperience::AddExp(int value) {
  // Past the top of the table more experience changes nothing; the sum is capped so it
  // cannot overflow in a very long battle.
  long long sum = static_cast<long long>(currentExp) + value;
  // The lower bound keeps a negative value from pulling the total below zero. Losing experience
  // moves the bar but not the level, since only a rise is acted on below.
  currentExp = static_cast<int>(std::clamp<long long>(sum, 0, 1000000000));
  int level = LevelForExp(expsPlus, currentExp);
  int pct = ProgressForExp(expsPlus, currentExp);
  // One award can cross several steps. With steps {100, 200, 300}, going from 50 to 350 experience
  // moves the hero from level 1 to level 3, and both levels are handed on in one call.
  if (level > currentLevel) {
    int gained = level - currentLevel;
    currentLevel = level;
    // A further level gained while the banner is still showing just moves its end later.
    flashUntil_ = Time::unscaledTime() + levelUpFlashSeconds;
    if (levelUpFlash) levelUpFlash->SetActive(true);
    if (HeroTank* hero = BattleHero(); hero && levelUpFX) levelUpFX->PlayOn(hero->transform());
    if (levelUpSound) PlayWeaponSound(levelUpSound, levelUpVolume);
    Log::Info("hero level " + std::to_string(currentLevel));
    // This opens the perk window and pauses the battle within the call; the bar and the text below
    // are still brought up to date afterwards.
    if (auto* button = gameObject().engine().FindObjectOfType<LevelUpButton>()) button->GainLevels(gained);
  }
  if (percentageLevelBar) percentageLevelBar->fillAmount = static_cast<float>(pct) / 100.0f;
  if (levelText) levelText->text = std::to_string(currentLevel);
}

void HeroExperience::Update() {
  // The level-up moment plays in unscaled time: the perk window pauses the battle as it
  // appears.
  if (levelUpFlash && levelUpFlash->activeSelf() && Time::unscaledTime() >= flashUntil_) levelUpFlash->SetActive(false);
}

// ---------------------------------------------------------------- catalogue

std::vector<PerkInfo> PerksManager::FromContent(const std::vector<PerkDef>& defs) {
  std::vector<PerkInfo> out;
  for (const PerkDef& d : defs) {
    PerkInfo p{d.name, {}, d.icon, d.iconColor};
    // The order of the options is kept because NextOption and ActivePerk hand them out from first
    // to last. Each starts untaken.
    for (const PerkOptionDef& o : d.options) p.options.push_back({o.name, o.description, o.value, false});
    out.push_back(p);
  }
  return out;
}

void PerksManager::Awake() { instance = this; }
void PerksManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}
// Prepares the first offer; ClickUpgradeSpell replaces it after a successful pick.
void PerksManager::Start() { GeneratePerksForNextLevel(); }

// Draws up to three different perks that still have an option left. The offer holds indices into
// perks, so that list must not be reordered or shortened while an offer stands. With fewer than
// three candidates the offer is shorter, and with none it is empty, which closes the window after
// a pick.
void PerksManager::GeneratePerksForNextLevel() {
  perksForNextLevel.clear();
  std::vector<int> candidates;
  for (size_t i = 0; i < perks.size(); ++i)
    if (perks[i].HasOptionLeft()) candidates.push_back(static_cast<int>(i));
  while (perksForNextLevel.size() < 3 && !candidates.empty()) {
    int k = RewardsRandom().Range(0, static_cast<int>(candidates.size()));
    perksForNextLevel.push_back(candidates[static_cast<size_t>(k)]);
    // Taken out of the pool so that one perk cannot fill two cards. From five candidates the three
    // draws choose among 5, 4 and 3.
    candidates.erase(candidates.begin() + k);
  }
}

// The index is a card position, not a place in the catalogue. With an offer of {4, 0}, index 1
// gives perks[0] and index 2 gives nullptr.
const PerkInfo* PerksManager::OfferedPerk(int index) const {
  if (index < 0 || index >= static_cast<int>(perksForNextLevel.size())) return nullptr;
  return &perks[static_cast<size_t>(perksForNextLevel[static_cast<size_t>(index)])];
}

// The first untaken option is the one on show, and ActivePerk takes that same one, so what the
// card says is what the player gets. An empty card gives nullptr.
const PerkOption* PerksManager::NextOption(int index) const {
  const PerkInfo* p = OfferedPerk(index);
  if (!p) return nullptr;
  for (const PerkOption& o : p->options)
    if (!o.isActive) return &o;
  return nullptr;
}

// An empty card gives an empty text, so Refresh can ask for any position without checking first.
std::string PerksManager::GetTitlePerk(int index) const {
  const PerkOption* o = NextOption(index);
  return o ? o->name : "";
}
std::string PerksManager::GetDescriptionPerk(int index) const {
  const PerkOption* o = NextOption(index);
  return o ? o->description : "";
}
// The icon belongs to the perk as a whole, so unlike the title and the description it stays the
// same from option to option.
std::string PerksManager::GetIconPerk(int index) const {
  const PerkInfo* p = OfferedPerk(index);
  return p ? p->icon : "";
}

// Takes the next option of the offered perk. Option values are totals, not increments, so the hero
// receives the difference from the option before: values of 10 and 25 add 10 on the first pick and
// 15 on the second. The offer itself is left as it was, and the caller draws the next one.
bool PerksManager::ActivePerk(int index) {
  if (!OfferedPerk(index)) return false;
  PerkInfo& perk = perks[static_cast<size_t>(perksForNextLevel[static_cast<size_t>(index)])];
  float prev = 0;
  for (PerkOption& o : perk.options) {
    if (o.isActive) {
      prev = o.value;
      continue;
    }
    // Marked and counted before the hero is looked up: with no hero or no parameters the option is
    // still used up and true is returned.
    o.isActive = true;
    ++perksTaken;
    HeroTank* hero = BattleHero();
    if (HeroParams* params = hero ? hero->heroParams.get() : nullptr) params->IncreaseParam(perk.name, o.value - prev);
    return true;
  }
  // Reached when no untaken option remains; the caller then spends no upgrade.
  return false;
}

// ---------------------------------------------------------------- window

void PerkUpgradeButton::Awake() {
  // The Button has to be on the object before this runs, or the card hears no presses. The guard
  // is looked up at press time, so it may be added later.
  if (auto* b = gameObject().GetComponent<Button>()) b->onClick.AddListener([this] {
    if (auto* guard = gameObject().GetComponent<PerkPressGuard>(); guard && guard->TakeEarly()) return;
    Click();
  });
}

// Whether a press is early is settled when it goes down and remembered, because the click is
// handled separately and the grace may have run out by then. Presses carrying kPressPointerId do
// not count as early.
void PerkPressGuard::OnPointerDown(const PointerEventData& data) {
  early_ = data.pointerId != UiSystem::kPressPointerId && window && window->InPressGrace();
}

// Reads and clears the mark, so one early press swallows at most one click.
bool PerkPressGuard::TakeEarly() {
  const bool e = early_;
  early_ = false;
  return e;
}

// The window can open by itself in the middle of play, when a finger may already be on its way to
// something else. The grace runs in unscaled time because the open window pauses the battle.
bool LevelUpButton::InPressGrace() const {
  return IsWindowOpen() && Time::unscaledTime() - openedAt_ < kPressGrace;
}

void PerkUpgradeButton::Refresh(int index) {
  // Kept for Click, which reports the card's position in the offer rather than the perk itself.
  currentIndex = index;
  PerksManager* pm = PerksManager::instance;
  if (!pm) return;
  bool shown = pm->OfferedPerk(index) != nullptr;
  // A card past the end of the offer is switched off: with two perks left, the third card
  // disappears.
  if (gameObject().activeSelf() != shown) gameObject().SetActive(shown);
  if (titleText) titleText->text = pm->GetTitlePerk(index);
  if (descriptionText) descriptionText->text = pm->GetDescriptionPerk(index);
  const PerkInfo* p = pm->OfferedPerk(index);
  if (iconImage) iconImage->sprite = p && !p->icon.empty() ? p->icon : "circle";
  if (iconBadge) iconBadge->color = p ? p->iconColor : Color::white();
}

// Goes through LevelUpButton, not straight to PerksManager, so a touch and a key press share the
// same checks, count and redraw.
void PerkUpgradeButton::Click() {
  if (auto* button = gameObject().engine().FindObjectOfType<LevelUpButton>()) button->ClickUpgradeSpell(currentIndex);
}

void LevelUpButton::Start() {
  // BuildPerkUi leaves the panel switched on, so it is hidden here.
  if (upgradePanel) upgradePanel->SetActive(false);
  Refresh();
}

// Brings the button's look and both counters in line with countAvailableUpgrades. Call it after
// any change to that count.
void LevelUpButton::Refresh() {
  bool any = countAvailableUpgrades > 0;
  if (img1) img1->SetActive(!any);
  if (img2) img2->SetActive(any);
  if (countUpgradesText) countUpgradesText->text = std::to_string(countAvailableUpgrades);
  if (countBadge) countBadge->SetActive(any);
  if (countUpgradesText2) countUpgradesText2->text = std::to_string(countAvailableUpgrades);
}

// Without a PerksManager all three positions count as selectable.
int LevelUpButton::OfferSize() const {
  return PerksManager::instance ? static_cast<int>(PerksManager::instance->perksForNextLevel.size()) : 3;
}

void LevelUpButton::RefreshPerkButtons() {
  if (!PerksManager::instance) return;
  if (perkUpgradeButton1) perkUpgradeButton1->Refresh(0);
  if (perkUpgradeButton2) perkUpgradeButton2->Refresh(1);
  if (perkUpgradeButton3) perkUpgradeButton3->Refresh(2);
  // The offer can shrink after a pick. With the third card selected and two perks left, the
  // selection moves from 2 to 1; an empty offer gives 0.
  selected = std::clamp(selected, 0, std::max(0, OfferSize() - 1));
  RefreshHighlight();
}

// The frames are siblings of the cards, not children, so hiding a card leaves its frame alone.
// Keeping selected within the offer is what keeps the frame off a hidden card.
void LevelUpButton::RefreshHighlight() {
  PerkUpgradeButton* buttons[] = {perkUpgradeButton1.get(), perkUpgradeButton2.get(), perkUpgradeButton3.get()};
  for (int i = 0; i < 3; ++i)
    if (buttons[i] && buttons[i]->highlight) buttons[i]->highlight->SetActive(i == selected);
}

void LevelUpButton::ClickOpenUpgradeWindow() {
  if (countAvailableUpgrades <= 0) return;
  // Stamped only on the change from closed to open, so levels gained while the window is already
  // up do not restart the grace.
  if (!IsWindowOpen()) openedAt_ = Time::unscaledTime();
  if (upgradePanel) upgradePanel->SetActive(true);
  if (GameManager::instance) GameManager::instance->PauseGame();
  // Set before the cards are refreshed, since that refresh also draws the highlight.
  selected = 0;
  RefreshPerkButtons();
  LayoutWindow();
}

void LevelUpButton::ClickUpgradeSpell(int index) {
  PerksManager* pm = PerksManager::instance;
  // A press on a button that shows no perk (or a second press in the same frame after
  // the last upgrade was spent) spends nothing.
  if (countAvailableUpgrades <= 0 || !IsWindowOpen()) return;
  if (pm) {
    // The index refers to the offer on screen, so the perk must be taken before the next line
    // replaces that offer. A refusal leaves both the offer and the count untouched.
    if (!pm->ActivePerk(index)) return;
    pm->GeneratePerksForNextLevel();
  }
  RefreshPerkButtons();
  // With two upgrades in hand, the first pick leaves 1 and the window stays open on new cards; the
  // second leaves 0 and closes it. Upgrades left over when the perks run out remain in the count.
  countAvailableUpgrades -= 1;
  // With every perk taken to its last option there is nothing left to offer.
  if (countAvailableUpgrades <= 0 || (pm && pm->perksForNextLevel.empty())) ClickCloseUpgradeWindow();
  else Refresh();
}

// Unspent upgrades are kept, and the level button opens the window again for them.
void LevelUpButton::ClickCloseUpgradeWindow() {
  Refresh();
  // Read before the panel is hidden. Resuming only after a real close keeps a stray call from
  // lifting a pause that something else has set.
  bool wasOpen = IsWindowOpen();
  if (upgradePanel) upgradePanel->SetActive(false);
  if (wasOpen && GameManager::instance) GameManager::instance->ResumeGame();
}

// If the window is already open, the count grows and the cards are redrawn with the first one
// selected.
void LevelUpButton::AddNewUpgrades(int count) {
  countAvailableUpgrades += count;
  Refresh();
  ClickOpenUpgradeWindow();
}

void LevelUpButton::GainLevels(int count) { AddNewUpgrades(count); }

void LevelUpButton::Update() {
  // The L key grants one upgrade without touching experience or level, provided a GameManager
  // exists and the window is closed.
  if (Input::GetKeyDown("l") && GameManager::instance && !IsWindowOpen()) AddNewUpgrades(1);
}

void LevelUpButton::HandleWindowInput() {
  if (!IsWindowOpen()) return;
  // Repeated on each call, so the close button follows a change of screen size while the window is
  // open.
  LayoutWindow();
  int n = OfferSize();
  const char* keys[] = {"1", "2", "3"};
  // A number key only moves the selection, and taking the perk needs a confirm. With two cards on
  // offer, 3 is ignored.
  for (int i = 0; i < 3; ++i)
    if (Input::GetKeyDown(keys[i]) && i < n) selected = i;
  // The cards stand in one row, so up acts as left and down as right. The selection stops at
  // either end instead of wrapping round.
  if (Input::GetKeyDown("left") || Input::GetKeyDown("up") || Input::GetButtonDown("dpleft") ||
      Input::GetButtonDown("dpup"))
    selected = std::max(0, selected - 1);
  if (Input::GetKeyDown("right") || Input::GetKeyDown("down") || Input::GetButtonDown("dpright") ||
      Input::GetButtonDown("dpdown"))
    selected = std::min(std::max(0, n - 1), selected + 1);
  RefreshHighlight();
  // Confirm is tested first, so when both are pressed in one frame the perk is taken and the close
  // is ignored.
  if (Input::GetKeyDown("return") || Input::GetKeyDown("keypad enter") || Input::GetButtonDown("a")) {
    ClickUpgradeSpell(selected);
  } else if (Input::GetKeyDown("backspace") || Input::GetButtonDown("b")) {
    ClickCloseUpgradeWindow();
  }
}

void LevelUpButton::LayoutWindow() {
  if (!closeButton) return;
  const DisplayState& d = gameObject().engine().display();
  Canvas* canvas = closeButton->gameObject().GetComponentInParent<Canvas>();
  const float scale = canvas ? canvas->scaleFactor() : 1;
  // Written as a negated comparison so that a scale that is not a number is turned away too,
  // before the division.
  if (!(scale > 0) || d.width <= 0) return;
  // Screen pixels turned into canvas units: 1920 pixels at a scale of 1.5 are 1280 units.
  const float width = static_cast<float>(d.width) / scale;
  // Centred, unless that reaches the skill buttons' corner.
  const float limit = width * 0.5f - kControlsCornerWidth - kCloseSize.x * 0.5f - 10;
  // The offset is measured from the middle of the screen. The limit is where the button's right
  // edge stands 10 units short of the corner: a limit of 40 leaves it centred at 0, one of -30
  // shifts it 30 units left.
  closeButton->anchoredPosition.x = std::min(0.0f, limit);
}

void LevelUpButton::KeepWindowPaused() {
  // The window stands for a paused battle: a pause toggle pressed while it is open must
  // not let the battle run behind it.
  GameManager* gm = GameManager::instance;
  if (IsWindowOpen() && gm && !gm->isPauseGame) gm->PauseGame();
}

// ---------------------------------------------------------------- building

namespace {
// The running engine's two reward streams, apart from the engine's own generator.
struct RewardsRandoms {
  // Two separate streams, so the number of draws made from one does not shift what the other
  // gives. These starting values hold until the streams are seeded.
  Rng rewards{1};
  Rng effects{2};
};
}  // namespace

Rng& RewardsRandom() { return Engine::Get().State<RewardsRandoms>().rewards; }

Rng& EffectsRandom() { return Engine::Get().State<RewardsRandoms>().effects; }

namespace {

// With anchors at {0, 0} and {1, 1}, a zero position and a zero size make a child cover its parent
// exactly. Where both anchors share one point it serves as a plain zero offset.
Vector2 Fill() { return {0, 0}; }

}  // namespace

// Among siblings, the order of creation is the order of drawing, so moving a block here can put
// one element over another.
void BuildPerkUi(Engine& engine, const RewardsContent& content) {
  // Done before the manager exists, so its first offer already comes from the configured seed.
  SeedRewardsRandom(engine.config().seed);
  GameObject* root = engine.CreateObject("RewardsCanvas");
  root->AddComponent<Canvas>()->sortingOrder = 20;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // Sizes and positions below are in units of this layout. Since matchWidthOrHeight is set to 1
  // further down, the height sets the scale: 1080 pixels give 1.5, before minWidth comes into
  // play.
  scaler->referenceResolution = {1280, 720};
  Transform& t = root->transform();

  auto* pmObj = engine.CreateObject("PerksManager");
  auto* pm = pmObj->AddComponent<PerksManager>();
  // Has to be filled before Start, which draws the first offer from it.
  pm->perks = PerksManager::FromContent(content.perks);

  // Level display: top left, the level in a badge and the bar of the current step.
  RectTransform* level = MakeRect(engine, t, "LevelPanel", {0, 1}, {0, 1}, {16, -16}, {300, 56}, {0, 1});
  AddImage(*level, "rounded", Color(0.05f, 0.07f, 0.1f, 0.6f));
  RectTransform* badge = MakeRect(engine, level->transform(), "LevelBadge", {0, 0.5f}, {0, 0.5f}, {30, 0}, {48, 48});
  AddImage(*badge, "circle", Color::Hex(0x3d7bd9));
  RectTransform* levelLabel = MakeRect(engine, badge->transform(), "LevelText", {0, 0}, {1, 1}, Fill(), Fill());
  auto* exp = level->gameObject().AddComponent<HeroExperience>();
  exp->expsPlus = content.expsPlus;
  exp->levelText = AddText(*levelLabel, "1", 28, Color::white());
  RectTransform* barBack = MakeRect(engine, level->transform(), "LevelBarBack", {0, 0.5f}, {0, 0.5f}, {166, 0}, {220, 16});
  AddImage(*barBack, "rounded", Color(0, 0, 0, 0.5f));
  RectTransform* bar = MakeRect(engine, barBack->transform(), "LevelBar", {0, 0}, {1, 1}, Fill(), Fill());
  Image* fill = AddImage(*bar, "rounded", Color::Hex(0x6fd3ff));
  // AddExp moves the bar through fillAmount alone; the rectangle keeps its full width.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0;
  exp->percentageLevelBar = fill;
  // One burst object is made here and replayed at each level-up. If the content yields none,
  // levelUpFX stays empty and AddExp skips it.
  if (GameObject* fx = BuildRewardsBurst(engine, content, content.levelUp.effect, "LevelUp", 0, true))
    exp->levelUpFX = BonusBurst::MakeReused(*fx);
  exp->levelUpSound = AudioSystem::FindClip(content.levelUp.sound);
  exp->levelUpVolume = content.levelUp.volume;

  // The level button: beside the level display; it lights up with upgrades to spend.
  RectTransform* lb = MakeRect(engine, t, "LevelUpButton", {0, 1}, {0, 1}, {326, -16}, {64, 56}, {0, 1});
  // Fully transparent, but it takes the presses for the whole button, whichever of the two faces
  // below is showing.
  AddImage(*lb, "rounded", Color(0, 0, 0, 0), true);
  lb->gameObject().AddComponent<Button>();
  auto* button = lb->gameObject().AddComponent<LevelUpButton>();
  RectTransform* i1 = MakeRect(engine, lb->transform(), "NoUpgrade", {0, 0}, {1, 1}, Fill(), Fill());
  AddImage(*i1, "rounded", Color(0.3f, 0.3f, 0.32f, 0.7f));
  RectTransform* i2 = MakeRect(engine, lb->transform(), "Upgrade", {0, 0}, {1, 1}, Fill(), Fill());
  AddImage(*i2, "rounded", Color::Hex(0xffb030));
  RectTransform* plus = MakeRect(engine, lb->transform(), "Plus", {0, 0}, {1, 1}, Fill(), Fill());
  AddText(*plus, "+", 40, Color::white());
  RectTransform* count = MakeRect(engine, lb->transform(), "Count", {1, 1}, {1, 1}, {0, 0}, {30, 30});
  AddImage(*count, "circle", Color::Hex(0xd93d3d));
  RectTransform* countText = MakeRect(engine, count->transform(), "Text", {0, 0}, {1, 1}, Fill(), Fill());
  button->img1 = &i1->gameObject();
  button->img2 = &i2->gameObject();
  button->countUpgradesText = AddText(*countText, "0", 20, Color::white());
  button->countBadge = &count->gameObject();
  // The raw pointer is sound here because the listener and the component it calls sit on the same
  // object.
  lb->gameObject().GetComponent<Button>()->onClick.AddListener([button] { button->ClickOpenUpgradeWindow(); });

  // The perk window: a dimmed screen with up to three perk cards and a close button. The
  // canvas keeps its height (as the battle canvas does), so the cards stay above the band
  // the battle's controls keep along the bottom edge (the skill buttons reach 335 units
  // up): a press meant for a skill button lands on the dim backdrop, never on a card.
  scaler->matchWidthOrHeight = 1;
  scaler->minWidth = kBattleCanvasMinWidth;
  RectTransform* panel = MakeRect(engine, t, "PerkWindow", {0, 0}, {1, 1}, Fill(), Fill());
  AddImage(*panel, "", Color(0, 0, 0, 0.6f), true);
  // The title and the count sit left and right of the battle's level and enemy counter,
  // which the in-battle menu draws over this window.
  RectTransform* plate = MakeRect(engine, panel->transform(), "TitlePlate", {0.5f, 1}, {0.5f, 1}, {-300, -10}, {330, 64},
                                  {0.5f, 1});
  AddImage(*plate, "rounded", Color(0.07f, 0.09f, 0.13f, 1));
  RectTransform* title = MakeRect(engine, plate->transform(), "Title", {0, 0}, {1, 1}, Fill(), Fill());
  AddText(*title, "CHOOSE A PERK", 34, Color::Hex(0xffe066));
  RectTransform* countPlate = MakeRect(engine, panel->transform(), "UpgradesPlate", {0.5f, 1}, {0.5f, 1}, {265, -10},
                                       {180, 64}, {0.5f, 1});
  AddImage(*countPlate, "rounded", Color(0.07f, 0.09f, 0.13f, 1));
  RectTransform* leftLabel = MakeRect(engine, countPlate->transform(), "UpgradesLeftLabel", {0, 0}, {0.7f, 1}, Fill(), Fill());
  AddText(*leftLabel, "to spend", 24, Color(1, 1, 1, 0.7f));
  RectTransform* left = MakeRect(engine, countPlate->transform(), "UpgradesLeft", {1, 0.5f}, {1, 0.5f}, {-32, 0}, {40, 40});
  AddImage(*left, "circle", Color::Hex(0xd93d3d));
  RectTransform* leftText = MakeRect(engine, left->transform(), "Text", {0, 0}, {1, 1}, Fill(), Fill());
  button->countUpgradesText2 = AddText(*leftText, "0", 24, Color::white());
  Ref<PerkUpgradeButton>* slots[] = {&button->perkUpgradeButton1, &button->perkUpgradeButton2, &button->perkUpgradeButton3};
  for (int i = 0; i < 3; ++i) {
    // Positions 0, 1 and 2 become -1, 0 and 1 times the pitch, which centres the middle card. Half
    // the card's height is added because the position is that of its centre, so the lower edge
    // ends up 8 units above the controls band.
    const Vector2 at{static_cast<float>(i - 1) * LevelUpButton::kCardPitch,
                     LevelUpButton::kControlsBand + 8 + LevelUpButton::kCardSize.y * 0.5f};
    const Vector2 size = LevelUpButton::kCardSize;
    // The highlight is a frame behind the card (made first, so drawn first), not over it.
    RectTransform* hl = MakeRect(engine, panel->transform(), "Highlight" + std::to_string(i + 1), {0.5f, 0}, {0.5f, 0},
                                 at, {size.x + 16, size.y + 16});
    AddImage(*hl, "rounded", Color::Hex(0xffe066));
    RectTransform* card = MakeRect(engine, panel->transform(), "PerkButton" + std::to_string(i + 1), {0.5f, 0},
                                   {0.5f, 0}, at, size);
    AddImage(*card, "rounded", Color(0.12f, 0.16f, 0.22f, 0.96f), true);
    card->gameObject().AddComponent<Button>();
    card->gameObject().AddComponent<PerkPressGuard>()->window = button;
    RectTransform* icon = MakeRect(engine, card->transform(), "Icon", {0.5f, 0.72f}, {0.5f, 0.72f}, Fill(), {96, 96});
    RectTransform* key = MakeRect(engine, card->transform(), "Key", {0, 1}, {0, 1}, {26, -26}, {36, 36});
    AddImage(*key, "circle", Color(1, 1, 1, 0.15f));
    RectTransform* keyText = MakeRect(engine, key->transform(), "Text", {0, 0}, {1, 1}, Fill(), Fill());
    AddText(*keyText, std::to_string(i + 1), 22, Color::white());
    RectTransform* name = MakeRect(engine, card->transform(), "Title", {0, 0.38f}, {1, 0.5f}, Fill(), {-20, 0});
    RectTransform* desc = MakeRect(engine, card->transform(), "Description", {0, 0.08f}, {1, 0.36f}, Fill(), {-28, 0});
    auto* pb = card->gameObject().AddComponent<PerkUpgradeButton>();
    pb->iconBadge = AddImage(*icon, "circle", Color::Hex(0x6fd3ff));
    RectTransform* glyph = MakeRect(engine, icon->transform(), "Glyph", {0.18f, 0.18f}, {0.82f, 0.82f}, Fill(), Fill());
    pb->iconImage = AddImage(*glyph, "circle", Color(1, 1, 1, 0.95f));
    pb->titleText = AddText(*name, "", 30, Color::white());
    pb->descriptionText = AddText(*desc, "", 22, Color(0.85f, 0.9f, 1, 1));
    pb->highlight = &hl->gameObject();
    *slots[i] = pb;
  }
  // Under the cards, left of the skill buttons on narrow screens (LayoutWindow).
  RectTransform* close = MakeRect(engine, panel->transform(), "PerkWindowClose", {0.5f, 0}, {0.5f, 0}, {0, 86},
                                  LevelUpButton::kCloseSize);
  AddImage(*close, "rounded", Color(0.3f, 0.3f, 0.32f, 0.95f), true);
  RectTransform* closeText = MakeRect(engine, close->transform(), "Text", {0, 0}, {1, 1}, Fill(), Fill());
  AddText(*closeText, "LATER", 30, Color::white());
  // The close button can lie under a finger as the window pops up just as a card can, so it drops
  // early presses in the same way.
  auto* closeGuard = close->gameObject().AddComponent<PerkPressGuard>();
  closeGuard->window = button;
  Ref<PerkPressGuard> guardRef = closeGuard;
  close->gameObject().AddComponent<Button>()->onClick.AddListener([button, guardRef] {
    if (guardRef && guardRef->TakeEarly()) return;
    button->ClickCloseUpgradeWindow();
  });
  button->upgradePanel = &panel->gameObject();
  button->closeButton = close;
  // The back key is "later" here, before anything under the window hears it.
  panel->gameObject().AddComponent<BackHandler>()->onBack = [ref = Ref<LevelUpButton>(button)] {
    // Held as a Ref and tested, since the level button lives on another object than this handler.
    if (ref) ref->ClickCloseUpgradeWindow();
  };
  panel->gameObject().AddComponent<PerkWindowInput>()->button = button;

  // Made after the window so it shows over it: the window opens on the same frame.
  RectTransform* flash = MakeRect(engine, t, "LevelUpFlash", {0.5f, 0.95f}, {0.5f, 0.95f}, Fill(), {520, 64});
  AddImage(*flash, "rounded", Color(0.1f, 0.35f, 0.8f, 0.9f));
  RectTransform* flashText = MakeRect(engine, flash->transform(), "Text", {0, 0}, {1, 1}, Fill(), Fill());
  AddText(*flashText, kRankUpBanner, 44, Color::Hex(0xffe066));
  // Hidden until AddExp switches it on for a new level; HeroExperience::Update hides it again when
  // its time is up.
  flash->gameObject().SetActive(false);
  exp->levelUpFlash = &flash->gameObject();
}

}  // namespace ts
