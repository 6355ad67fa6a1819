// The "InGameMenu" scene, built in code: the battle screen's counter and pause button,
// and the pause, debug, win and game-over panels over it.
#include <algorithm>
#include <sstream>

#include "battle/core/battle_content.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/perks.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/waves/waves_progress_bar.h"
#include "loot/chest_loot.h"
#include "platform/audio/audio_system.h"
#include "platform/scene_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/input_system.h"
#include "profile/hero_tanks_manager.h"
#include "profile/level_words.h"
#include "profile/player_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/ingame/game_over_ui.h"
#include "screens/ingame/in_game_menu.h"
#include "screens/ingame/replay_saver.h"
#include "screens/ingame/win_ui.h"

namespace ts {

namespace {

namespace S = ScreenStyle;
namespace N = InGameNames;

constexpr Color kDim{0, 0, 0, 0.62f};
/// Over the battle canvas (10) and the bonus list (15), under the rewards canvas (20).
constexpr int kMainPanelSortingOrder = 18;
constexpr Color kDefeat{1, 0.38f, 0.32f, 1};
constexpr Color kWood = Color::Hex(0x9a5b2e);
constexpr Color kWoodDark = Color::Hex(0x6b3b1c);

/// The hero's numbers, refreshed while the debug panel shows.
class DebugParamsView : public Behaviour<DebugParamsView> {
 public:
  Ref<Text> text;
  void Update() override {
    if (!text) return;
    GameManager* gm = GameManager::instance;
    HeroTank* hero = BattleHero();
    HeroParams* p = hero ? hero->heroParams.get() : nullptr;
    if (!p) {
      text->text = "No hero in this battle";
      return;
    }
    std::ostringstream s;
    PlayerManager* pm = PlayerManager::instance;
    const TankInfo* info = pm && pm->Catalogue() ? pm->Catalogue()->GetTankInfo(p->tankId) : nullptr;
    const TankSavedData* saved = pm ? pm->GetTankData(p->tankId) : nullptr;
    s << (info ? info->name : p->tankId);
    if (saved) s << "   " << TankLevelText(saved->level);
    if (HeroExperience* exp = HeroExperience::instance) s << "   " << RankText(exp->currentLevel);
    s << "\n"
      << "Health " << hero->currentHealth << " / " << p->health << "   Shield " << p->energyShield << "\n"
      << "Energy " << static_cast<int>(p->currentEnergy) << " / " << static_cast<int>(p->maxEnergy) << "   +"
      << FloatText(p->energyRecoveryInSecond) << "/s\n"
      << "Damage x" << FloatText(p->koefAttackDamage) << "   Critical " << FloatText(p->chanceCritical * 100) << "% x"
      << FloatText(p->koefCriticalDamage) << "\n"
      << "Attack speed " << FloatText(p->attackSpeed) << "   Move speed " << FloatText(p->moveSpeed) << "\n"
      << "Armor " << FloatText(p->armor) << "   Regeneration " << FloatText(p->regenerationInSecond * 100) << "%/s\n"
      << "Wave " << SuperWaveSpawner::currentWaveIndex + 1 << "   Kills " << SuperWaveSpawner::killedEnemies
      << "   Damage dealt " << gm->damageGiven;
    text->text = s.str();
  }
};

/// Keeps the wave bar clear of the rank display and its button at the top left (they end
/// `kTopLeftReach` units in): centred while there is room, else moved right of them.
class WaveBarPlace : public Behaviour<WaveBarPlace> {
 public:
  static constexpr float kTopLeftReach = 400;
  Ref<RectTransform> bar;
  void LateUpdate() override {
    // The root canvas holds the scaler (the battle screen's own layer is a nested one).
    Canvas* canvas = nullptr;
    for (Transform* t = bar ? &bar->transform() : nullptr; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<Canvas>()) canvas = c;
    const float scale = canvas ? canvas->scaleFactor() : 0;
    const DisplayState& d = gameObject().engine().display();
    if (!(scale > 0) || d.width <= 0) return;
    const float width = static_cast<float>(d.width) / scale;
    bar->anchoredPosition.x = std::max(0.0f, kTopLeftReach + bar->sizeDelta.x * 0.5f - width * 0.5f);
  }
};

/// The gems the player has, under the repair price.
class GemsLine : public Behaviour<GemsLine> {
 public:
  Ref<Text> text;
  void Update() override {
    if (text && PlayerManager::instance)
      text->text = "You have " + std::to_string(PlayerManager::instance->inventory.gems) + " gems";
  }
};

std::shared_ptr<const AudioClip> Jingle(const char* name, std::initializer_list<float> notes, float step) {
  SynthRecipe r{name, step * static_cast<float>(notes.size()) + 0.6f, {}};
  float at = 0;
  for (float hz : notes) {
    r.layers.push_back({Wave::Triangle, hz, hz, 0.004f, 0.35f, 0.32f, at});
    r.layers.push_back({Wave::Square, hz * 2, hz * 2, 0.004f, 0.18f, 0.06f, at});
    at += step;
  }
  return Synthesize(r);
}

/// The loot view's scroll well as a flat plate, like the cards around it.
void SquareWell(ChestLoot& view) {
  if (view.scrollRect)
    if (auto* img = view.scrollRect->gameObject().GetComponent<Image>()) {
      img->sprite = "";
      img->color = Color(0.04f, 0.06f, 0.09f, 0.85f);
    }
}

/// The battle screen's pause button. It stays on screen the whole battle, so it is a
/// bare click handler rather than a Button (whose tint is worked out every frame); keys
/// and the gamepad pause through the menu's back action instead.
class PauseButton : public Behaviour<PauseButton> {
 public:
  Ref<MenuInGame> menu;
  void OnPointerClick(const PointerEventData&) override {
    if (menu && menu->outcome == BattleOutcome::None) menu->ClickPause();
  }
};

/// A full-screen panel: a dimmed backdrop that takes the pointer, so nothing under it
/// reacts, and a focus scope for keys and gamepad.
RectTransform* Panel(Engine& engine, Transform& parent, const std::string& name, Color dim, int priority) {
  RectTransform* rt = MakeFill(engine, parent, name);
  AddImage(*rt, "", dim, true);
  rt->gameObject().AddComponent<FocusScope>()->priority = priority;
  return rt;
}

/// A panel card: a flat dark plate with a thin frame in the accent colour (large
/// rounded sprites turn into pills, so big cards stay square-cornered).
RectTransform* Card(Engine& engine, Transform& parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                    Color c = Color(0.06f, 0.08f, 0.11f, 0.94f), bool framed = true) {
  RectTransform* rt = MakeRect(engine, parent, name, anchor, anchor, pos, size);
  if (framed) {
    AddImage(*rt, "", Color(S::kAccent.r, S::kAccent.g, S::kAccent.b, 0.55f));
    RectTransform* plate = MakeRect(engine, rt->transform(), "Plate", {0, 0}, {1, 1}, {0, 0}, {-4, -4});
    AddImage(*plate, "", c);
  } else {
    AddImage(*rt, "rounded", c);
  }
  return rt;
}

Text* Label(Engine& engine, Transform& parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& s, float fontSize, Color c, UiTextAlign align = UiTextAlign::MiddleCenter) {
  RectTransform* rt = MakeRect(engine, parent, name, anchor, anchor, pos, size);
  return AddText(*rt, s, fontSize, c, align);
}

/// "SAVE REPLAY" with its result line under it.
void SaveReplayButton(Engine& engine, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  MadeButton b = MakeButton(engine, parent, N::kSaveReplay, "SAVE REPLAY", anchor, anchor, pos, size, S::kSecondary, 24);
  auto* save = b.button->gameObject().AddComponent<ButtonSaveReplay>();
  save->label = b.label;
  // The result line hangs under the button, ending at its right edge.
  RectTransform* status =
      MakeRect(engine, b.button->transform(), "Status", {1, 0}, {1, 0}, {0, -8}, {640, 28}, {1, 1});
  save->statusText = AddText(*status, "", 20, S::kTextDim, UiTextAlign::MiddleRight);
  Ref<ButtonSaveReplay> ref = save;
  b.button->onClick.AddListener([ref] {
    if (ref) ref->Click();
  });
}

// ------------------------------------------------------------------ battle screen

// The waves' progress under the level's name: a filled strip with a marker at every
// wave's end (the preset waves drive it; other levels show none).
void BuildWaveProgressBar(Engine& engine, Transform& parent) {
  RectTransform* back = MakeRect(engine, parent, "WaveProgress", {0.5f, 1}, {0.5f, 1}, {0, -38}, {214, 10});
  AddImage(*back, "rounded", Color(1, 1, 1, 0.16f));
  RectTransform* fillRt = MakeFill(engine, back->transform(), "WaveProgressFill");
  Image* fill = AddImage(*fillRt, "", S::kAccent);
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0;
  auto marker = [&](const std::string& name, float at) {
    RectTransform* m = MakeRect(engine, back->transform(), name, {at, 0.5f}, {at, 0.5f}, {0, 0}, {16, 16});
    AddImage(*m, "circle", Color::white());
    auto* anim = m->gameObject().AddComponent<WidgetAnimator>();
    anim->clips.push_back({.trigger = "Play", .duration = 0.45f, .scaleFrom = Vector3(1, 1, 1),
                           .scaleTo = Vector3(1.8f, 1.8f, 1), .ease = WidgetEase::Punch});
    return &m->gameObject();
  };
  auto* bar = back->gameObject().AddComponent<WavesProgressBar>();
  bar->left = Color::Hex(0x8fd694);
  bar->right = Color::Hex(0xe0584f);
  bar->waveProgressBarImage = fill;
  bar->startPoint = marker("WavePointStart", 0);
  bar->startPoint->GetComponent<Image>()->color = bar->left;
  // The template of the markers at the wave boundaries, kept hidden.
  GameObject* point = marker("WavePoint", 0);
  point->SetActive(false);
  bar->waveProgressBarPoint = point;
}

void BuildMainPanel(Engine& engine, Transform& root, MenuInGame& menu) {
  RectTransform* main = MakeFill(engine, root, "MainPanel");
  menu.mainPanel = &main->gameObject();
  // The battle screen's own counter and buttons sit under the battle's reward layer (the
  // "RANK UP!" banner, the perk window), while this menu's panels stay over everything.
  auto* layer = main->gameObject().AddComponent<Canvas>();
  layer->overrideSorting = true;
  layer->sortingOrder = kMainPanelSortingOrder;

  RectTransform* bar = Card(engine, main->transform(), "WaveBar", {0.5f, 1}, {0, -58}, {250, 100},
                            Color(0.05f, 0.07f, 0.1f, 0.6f), false);
  bar->gameObject().AddComponent<WaveBarPlace>()->bar = bar;
  BuildWaveProgressBar(engine, bar->transform());
  menu.waveProgressBarText = Label(engine, bar->transform(), "LevelText", {0.5f, 1}, {0, -15}, {240, 26}, kStageWord, 20,
                                   S::kAccent);
  Label(engine, bar->transform(), "EnemiesLabel", {0.5f, 0}, {-58, 27}, {130, 36}, "ENEMIES", 20,
        Color(1, 1, 1, 0.75f), UiTextAlign::MiddleRight);
  menu.textCountEnemies = Label(engine, bar->transform(), "CountEnemies", {0.5f, 0}, {62, 27}, {90, 40}, "0", 32,
                                Color::Hex(0xffd966), UiTextAlign::MiddleLeft);

  Ref<MenuInGame> ref = &menu;
  RectTransform* pause = MakeRect(engine, main->transform(), N::kPause, {1, 1}, {1, 1}, {-52, -52}, {72, 72});
  AddImage(*pause, "rounded", Color(0.05f, 0.07f, 0.1f, 0.7f), true);
  pause->gameObject().AddComponent<PauseButton>()->menu = ref;
  // Two bars: the pause sign.
  for (int i = 0; i < 2; ++i) {
    RectTransform* bar2 = MakeRect(engine, pause->transform(), "Bar" + std::to_string(i + 1), {0.5f, 0.5f},
                                   {0.5f, 0.5f}, {i == 0 ? -9.0f : 9.0f, 0}, {10, 32});
    AddImage(*bar2, "rounded", Color::white());
  }

  // The first battle's controls hint: the keys of a desktop player, under the enemy
  // counter, out of the way of the battle's buttons; it does not stop the battle.
  RectTransform* hint = Card(engine, main->transform(), "ControlsHint", {0, 1}, {276, -203}, {520, 214});
  Transform& h = hint->transform();
  Label(engine, h, "Title", {0.5f, 1}, {0, -26}, {480, 36}, "CONTROLS", 28, S::kAccent);
  const char* lines[][2] = {{"Move", "W A S D or the arrow keys"},
                            {"Skills", "Q, E: hold, steer to aim, let go"},
                            {"Perks", "1 2 3, Enter; Backspace: later"},
                            {"Pause", "Escape"}};
  for (int i = 0; i < 4; ++i) {
    const float y = -62 - 28.0f * static_cast<float>(i);
    Label(engine, h, std::string("Key") + std::to_string(i + 1), {0, 1}, {70, y}, {110, 26}, lines[i][0], 20,
          Color(1, 1, 1, 0.7f), UiTextAlign::MiddleRight);
    Label(engine, h, std::string("Line") + std::to_string(i + 1), {0, 1}, {325, y}, {380, 26}, lines[i][1], 20,
          Color::white(), UiTextAlign::MiddleLeft);
  }
  MakeButton(engine, h, N::kHintClose, "GOT IT", {0.5f, 0}, {0.5f, 0}, {0, 30}, {170, 42}, S::kPrimary, 22, [ref] {
    if (ref) ref->CloseControlsHint();
  });
  hint->gameObject().AddComponent<BackHandler>()->onBack = [ref] {
    if (ref) ref->CloseControlsHint();
  };
  menu.controlsHint = &hint->gameObject();
}

// ------------------------------------------------------------------ pause

void BuildPausePanel(Engine& engine, Transform& root, MenuInGame& menu) {
  RectTransform* panel = Panel(engine, root, "PausePanel", kDim, 10);
  menu.pausePanel = &panel->gameObject();
  panel->gameObject().AddComponent<BackHandler>()->onBack = [ref = Ref<MenuInGame>(&menu)] {
    if (ref) ref->ClickPlay();
  };
  RectTransform* card = Card(engine, panel->transform(), "Card", {0.5f, 0.5f}, {0, 0}, {520, 560});
  Transform& c = card->transform();
  Label(engine, c, "Title", {0.5f, 1}, {0, -62}, {480, 80}, "PAUSED", 60, S::kAccent);
  Ref<MenuInGame> ref = &menu;
  MadeButton resume = MakeButton(engine, c, N::kResume, "RESUME", {0.5f, 1}, {0.5f, 1}, {0, -160}, {360, 72},
                                 S::kPrimary, 32, [ref] {
                                   if (ref) ref->ClickPlay();
                                 });
  panel->gameObject().GetComponent<FocusScope>()->defaultButton = resume.button;
  MakeButton(engine, c, N::kRestart, "RESTART", {0.5f, 1}, {0.5f, 1}, {0, -246}, {360, 64}, S::kSecondary, 28, [ref] {
    if (ref) ref->ClickRestart();
  });
  MakeButton(engine, c, N::kMenu, "MAIN MENU", {0.5f, 1}, {0.5f, 1}, {0, -324}, {360, 64}, S::kSecondary, 28, [ref] {
    if (ref) ref->ClickMenu();
  });
  SaveReplayButton(engine, c, {0.5f, 1}, {0, -402}, {360, 64});
  MakeButton(engine, c, N::kDebugParams, "HERO STATS", {0.5f, 0}, {0.5f, 0}, {0, 44}, {220, 44},
             Color(0.2f, 0.22f, 0.26f, 0.95f), 20, [ref] {
               if (ref) ref->ClickDebugParams();
             });

  // The debug panel: the hero's numbers, over the pause panel.
  RectTransform* debug = Panel(engine, root, "DebugParamsPanel", Color(0, 0, 0, 0.55f), 20);
  menu.debugParamsPanel = &debug->gameObject();
  debug->gameObject().AddComponent<BackHandler>()->onBack = [ref] {
    if (ref) ref->ClickPlay();
  };
  RectTransform* dcard = Card(engine, debug->transform(), "Card", {0.5f, 0.5f}, {0, 0}, {760, 470},
                              Color(0.06f, 0.08f, 0.11f, 0.99f));
  Label(engine, dcard->transform(), "Title", {0.5f, 1}, {0, -44}, {700, 50}, "HERO STATS", 40, S::kAccent);
  auto* view = debug->gameObject().AddComponent<DebugParamsView>();
  view->text = Label(engine, dcard->transform(), "Params", {0.5f, 0.5f}, {40, 10}, {620, 280}, "", 24, Color::white(),
                     UiTextAlign::MiddleLeft);
  MakeButton(engine, dcard->transform(), N::kCloseParams, "BACK TO BATTLE", {0.5f, 0}, {0.5f, 0}, {0, 52},
             {320, 60}, S::kPrimary, 26, [ref] {
               if (ref) ref->ClickPlay();
             });
}

// ------------------------------------------------------------------ win

/// A chest picture from rounded boxes: body, lid, bands and lock.
RectTransform* ChestPicture(Engine& engine, Transform& parent, float size) {
  RectTransform* pic = MakeRect(engine, parent, "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 8}, {size, size});
  Transform& t = pic->transform();
  AddImage(*MakeRect(engine, t, "Body", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -size * 0.12f}, {size * 0.84f, size * 0.5f}),
           "rounded", kWood);
  AddImage(*MakeRect(engine, t, "Lid", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, size * 0.2f}, {size * 0.9f, size * 0.26f}),
           "rounded", kWoodDark);
  for (int i = 0; i < 2; ++i)
    AddImage(*MakeRect(engine, t, "Band" + std::to_string(i + 1), {0.5f, 0.5f}, {0.5f, 0.5f},
                       {(i == 0 ? -1.0f : 1.0f) * size * 0.26f, 0}, {size * 0.09f, size * 0.74f}),
             "", S::kGold);
  AddImage(*MakeRect(engine, t, "Lock", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, size * 0.04f}, {size * 0.2f, size * 0.2f}),
           "circle", S::kGold);
  return pic;
}

void BuildWinPanel(Engine& engine, Transform& root, MenuInGame& menu) {
  RectTransform* panel = Panel(engine, root, "WinPanel", kDim, 10);
  auto* win = panel->gameObject().AddComponent<WinUI>();
  menu.winPanel1 = win;
  Transform& p = panel->transform();
  Label(engine, p, "Title", {0.5f, 1}, {0, -70}, {900, 100}, "VICTORY", 84, S::kAccent);

  // The numbers of the battle.
  RectTransform* stats = MakeRect(engine, p, "Stats", {0.5f, 1}, {0.5f, 1}, {0, -182}, {780, 96});
  win->stats = &stats->gameObject();
  const char* names[] = {"DAMAGE", "TIME", "KILLS"};
  Ref<Text>* fields[] = {&win->damageText, &win->timeText, &win->killedEnemiesText};
  for (int i = 0; i < 3; ++i) {
    RectTransform* cell = Card(engine, stats->transform(), std::string("Stat") + names[i], {0.5f, 0.5f},
                               {static_cast<float>(i - 1) * 264.0f, 0}, {244, 96}, S::kPanelLight);
    Label(engine, cell->transform(), "Name", {0.5f, 1}, {0, -22}, {230, 28}, names[i], 20, S::kTextDim);
    *fields[i] = Label(engine, cell->transform(), "Value", {0.5f, 0}, {0, 32}, {230, 44}, "0", 36, Color::white());
  }

  // What the chests held, where the chests were (under them, so the opening chests
  // stay on top while they shrink away).
  RectTransform* content = MakeRect(engine, p, "ChestsContent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -30}, {760, 290});
  win->chestsContentObject = &content->gameObject();
  win->chestLoot = BuildChestLootView(engine, *content, {.typeChest = TypeChest::Drop, .name = "WinChestLoot"});
  SquareWell(*win->chestLoot);

  // The chests: up to three in a row, all opened together.
  RectTransform* row = MakeRect(engine, p, "Chests", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {780, 250});
  Text* hint = Label(engine, row->transform(), "Hint", {0.5f, 0}, {0, 8}, {700, 30}, "", 22, S::kTextDim);
  win->chestsHint = hint;
  std::vector<ButtonChest*> chests;
  Ref<GameObject>* slots[] = {&win->buttonChest1, &win->buttonChest2, &win->buttonChest3};
  auto chestSound = AudioSystem::FindClip("coin");
  for (int i = 0; i < 3; ++i) {
    RectTransform* slot = MakeRect(engine, row->transform(), "ChestSlot" + std::to_string(i + 1), {0.5f, 0.5f},
                                   {0.5f, 0.5f}, {static_cast<float>(i - 1) * 240.0f, 14}, {210, 210});
    *slots[i] = &slot->gameObject();
    MadeButton b = MakeButton(engine, slot->transform(), N::kChest + std::to_string(i + 1), "", {0.5f, 0.5f},
                              {0.5f, 0.5f}, {0, 0}, {200, 200}, S::kPanelLight);
    RectTransform* glow = MakeRect(engine, b.button->transform(), "Burst", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 8},
                                   {230, 230});
    AddImage(*glow, "circle", Color(1, 0.9f, 0.45f, 0.45f));
    glow->gameObject().SetActive(false);
    RectTransform* pic = ChestPicture(engine, b.button->transform(), 150);
    auto* chest = b.button->gameObject().AddComponent<ButtonChest>();
    auto* anim = pic->gameObject().AddComponent<WidgetAnimator>();
    anim->clips = WidgetAnimator::PopupClips();
    anim->unscaledTime = false;
    chest->animator = anim;
    chest->ps = &glow->gameObject();
    // The whole tile shrinks away, burst and all.
    chest->rTrans = b.button->gameObject().GetComponent<RectTransform>();
    (void)pic;
    chest->winUI = win;
    chest->chestSound = chestSound;
    b.button->gameObject().AddComponent<AudioSource>();
    Ref<ButtonChest> ref = chest;
    b.button->onClick.AddListener([ref] {
      if (ref) ref->Click();
    });
    chests.push_back(chest);
  }
  for (ButtonChest* c : chests)
    for (ButtonChest* o : chests)
      if (o != c) c->otherChests.emplace_back(o);

  Ref<WinUI> wref = win;
  MadeButton next = MakeButton(engine, p, N::kNextLevel, "NEXT STAGE", {0.5f, 0}, {0.5f, 0}, {170, 70}, {300, 76},
                               S::kPrimary, 32, [wref] {
                                 if (wref) wref->ClickNextLevel();
                               });
  panel->gameObject().GetComponent<FocusScope>()->defaultButton = next.button;
  MakeButton(engine, p, N::kMenu, "MAIN MENU", {0.5f, 0}, {0.5f, 0}, {-170, 70}, {300, 76}, S::kSecondary, 30, [wref] {
    if (wref) wref->ClickMenu();
  });
  SaveReplayButton(engine, p, {1, 1}, {-125, -46}, {210, 52});
  panel->gameObject().SetActive(false);
}

// ------------------------------------------------------------------ game over

void BuildGameOverPanel(Engine& engine, Transform& root, MenuInGame& menu) {
  RectTransform* panel = Panel(engine, root, "GameOverPanel", Color(0.08f, 0, 0, 0.66f), 10);
  auto* over = panel->gameObject().AddComponent<GameOverUI>();
  menu.gameOverPanel = over;
  Transform& p = panel->transform();
  Label(engine, p, "Title", {0.5f, 1}, {0, -70}, {900, 100}, "DEFEAT", 84, kDefeat);
  over->subtitle = Label(engine, p, "Subtitle", {0.5f, 1}, {0, -140}, {900, 40}, "Your tank was destroyed", 28, S::kTextDim);

  // The second chance: the battle goes on from the wave where the hero fell.
  RectTransform* card = Card(engine, p, "RepairCard", {0.5f, 0.5f}, {0, 30}, {560, 250});
  Label(engine, card->transform(), "Offer", {0.5f, 1}, {0, -40}, {520, 40}, "CONTINUE FROM THIS WAVE", 30,
        Color::white());
  RectTransform* rb = MakeRect(engine, card->transform(), N::kRepair, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -6}, {380, 92});
  auto* repair = rb->gameObject().AddComponent<ButtonRepair>();
  repair->imageBkg = AddImage(*rb, "rounded", repair->spriteBkgActive.color, true);
  repair->btn = rb->gameObject().AddComponent<Button>();
  repair->textName = Label(engine, rb->transform(), "Name", {0, 0.5f}, {110, 0}, {180, 60}, "REPAIR", 34,
                           Color::white());
  RectTransform* icon = MakeRect(engine, rb->transform(), "ImageIcon", {1, 0.5f}, {1, 0.5f}, {-118, 0}, {34, 34});
  repair->imageIcon = AddImage(*icon, "circle", repair->spriteIconActive.color);
  repair->textPrice = Label(engine, rb->transform(), "Price", {1, 0.5f}, {-58, 0}, {80, 60}, "20", 34, Color::white());
  Ref<ButtonRepair> rref = repair;
  repair->btn->onClick.AddListener([rref] {
    if (rref) rref->Click();
  });
  panel->gameObject().GetComponent<FocusScope>()->defaultButton = repair->btn;
  Text* owned = Label(engine, card->transform(), "Gems", {0.5f, 0}, {0, 34}, {520, 30}, "", 22, S::kGems);
  card->gameObject().AddComponent<GemsLine>()->text = owned;

  // The battle's chests for a rewarded video (development runs only).
  Ref<GameOverUI> oref = over;
  MadeButton offer = MakeButton(engine, p, N::kOpenChests, "OPEN THE BATTLE'S CHESTS (VIDEO)", {0.5f, 0.5f},
                                {0.5f, 0.5f}, {0, -140}, {560, 58}, Color::Hex(0x3d7bd9), 24, [oref] {
                                  if (oref) oref->TryOpenChests();
                                });
  over->chestLoose = &offer.button->gameObject();
  RectTransform* lootHolder = MakeRect(engine, p, "LostChests", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 330});
  over->chestLoot = BuildChestLootView(engine, *lootHolder, {.typeChest = TypeChest::Drop, .name = "LostChestLoot"});
  SquareWell(*over->chestLoot);
  // The view covers the repair card while it shows; its own close button, or the back key.
  GameObject& view = over->chestLoot->gameObject();
  AddImage(*view.GetComponent<RectTransform>(), "", Color(0.08f, 0.1f, 0.14f, 0.98f), true);
  Ref<GameObject> vref = &view;
  MakeButton(engine, view.transform(), "ButtonCloseLoot", "CLOSE", {0.5f, 0}, {0.5f, 0}, {0, -34}, {220, 52},
             S::kPrimary, 24, [vref] {
               if (vref) vref->SetActive(false);
             });

  Ref<MenuInGame> mref = &menu;
  MakeButton(engine, p, N::kRestart, "RESTART", {0.5f, 0}, {0.5f, 0}, {170, 70}, {300, 76}, S::kSecondary, 30, [mref] {
    if (mref) mref->ClickRestart();
  });
  MakeButton(engine, p, N::kMenu, "MAIN MENU", {0.5f, 0}, {0.5f, 0}, {-170, 70}, {300, 76}, S::kSecondary, 30, [mref] {
    if (mref) mref->ClickMenu();
  });
  SaveReplayButton(engine, p, {1, 1}, {-125, -46}, {210, 52});
  panel->gameObject().SetActive(false);
}

void BuildInGameMenu(Engine& engine) {
  GameObject* root = MakeScreenCanvas(engine, "InGameMenu", 30);
  // Landscape screens: the layout keeps its height and gains or loses width.
  root->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  root->GetComponent<CanvasScaler>()->minWidth = kBattleCanvasMinWidth;
  auto* menu = root->AddComponent<MenuInGame>();
  static const std::shared_ptr<const AudioClip> win = Jingle("win", {523.25f, 659.25f, 783.99f, 1046.5f}, 0.12f);
  static const std::shared_ptr<const AudioClip> lose = Jingle("lose", {392.0f, 311.13f, 261.63f, 196.0f}, 0.2f);
  menu->winSound = win;
  menu->loseSound = lose;
  BuildMainPanel(engine, root->transform(), *menu);
  // Built on first need, in front of what is already there (the panels' own order: the
  // pause and debug panels, then the win and game-over panels).
  Ref<GameObject> canvas = root;
  menu->buildPausePanel = [&engine, canvas](MenuInGame& m) {
    if (!canvas) return;
    BuildPausePanel(engine, canvas->transform(), m);
    m.pausePanel->SetActive(false);
    m.debugParamsPanel->SetActive(false);
  };
  menu->buildWinPanel = [&engine, canvas](MenuInGame& m) {
    if (canvas) BuildWinPanel(engine, canvas->transform(), m);
  };
  menu->buildGameOverPanel = [&engine, canvas](MenuInGame& m) {
    if (canvas) BuildGameOverPanel(engine, canvas->transform(), m);
  };
}

}  // namespace

void RegisterInGameMenuScene(Engine& engine) {
  SceneDef def;
  def.steps.push_back([&engine] { BuildInGameMenu(engine); });
  engine.scenes().Register("InGameMenu", std::move(def));
}

}  // namespace ts
