/*
 * Builds the menu page between battles and moves the player through it: from the main panel to the
 * choice of stage and tank, from there to the boosters if wanted, and into the battle.
 * RegisterMainMenuScene stores one build step that creates the canvas, its panels and the 3D stage
 * and wires the buttons to NewMainMenu. The panel methods work by switching objects on and off,
 * and Start sets the first state. The chosen level is not kept here: the level cells write it to
 * PlayerManager, from which Update and ClickBattle read it.
 */
#include "screens/menu/new_main_menu.h"

#include <algorithm>
#include <cctype>

#include "battle/session/level_scene.h"
#include "battle/session/hero_templates.h"
#include "battle/waves/debug_waves_panel.h"
#include "battle/waves/level_waves.h"
#include "battle/waves/super_wave_spawner.h"
#include "loot/loot_services.h"
#include "platform/log.h"
#include "platform/render/render_components.h"
#include "platform/scene_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"
#include "profile/level_words.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/menu/base_main_menu.h"
#include "loot/chest_loot.h"
#include "screens/menu/free_chests.h"
#include "screens/menu/shop.h"
#include "screens/menu/pregame_levels_scroll.h"
#include "screens/menu/pregame_tanks_scroll.h"

namespace ts {


// Rebuilds the level cells on each showing, so a level unlocked since the last time gets its cell.
// LoadCells also selects the cell of the current level again, which matters when the player comes
// back from the boosters.
void PreGameMenu::Show() {
  gameObject().SetActive(true);
  if (levelsScroll) levelsScroll->LoadCells();
}

void PreGameMenu::Hide() { gameObject().SetActive(false); }

// The level cells find the page through this slot, and PregameLevelsScroll::AddedCells builds
// nothing while it is empty, so it has to be set before the pre-battle panel is shown.
void NewMainMenu::Awake() { instance = this; }

void NewMainMenu::OnDestroy() {
  // Clears the slot only if it still points here, so a page destroyed after another one woke does
  // not wipe the newer entry.
  if (instance == this) instance = nullptr;
}

// Puts the page in its first state. The build step leaves the pre-battle, booster and chest panels
// active, so it is this method that hides them; without it they would cover the main panel.
void NewMainMenu::Start() {
  if (mainPanel) mainPanel->SetActive(true);
  if (preGamePanel) preGamePanel->Hide();
  for (GameObject* p : {preGameBustersPanel.get(), debugWavesPanel.get(), chestLoot.get()})
    if (p) p->SetActive(false);
  // Boosters count for one battle, so those taken for the previous one are dropped when the page
  // starts again.
  if (PlayerManager* pm = PlayerManager::instance) pm->ResetBoosters();
  else LogNoPlayerManager("NewMainMenu");
  // The level list waits until its panel is shown, but the tank list is filled at once, because
  // the turntable behind the main panel takes its tank from it.
  if (pregameTanksScroll) pregameTanksScroll->AddedCells(0);
}

// Rewrites the level line from PlayerManager on every update, so a level picked in the pre-battle
// panel shows up without the cells having to notify the page. The rest handles the back key.
void NewMainMenu::Update() {
  PlayerManager* pm = PlayerManager::instance;
  if (textCurrentLevel && pm) {
    std::string line = StageText(pm->GetCurrentLevel());
    // Levels count from 1 and the list from 0, so level 3 reads levels[2]. A number below 1 or
    // above the count leaves `info` null, and the line then shows the stage text without an arena.
    const LevelInfo* info = pm->GetCurrentLevel() >= 1 && pm->GetCurrentLevel() <= pm->GetCountLevels()
                                ? &pm->levels[static_cast<size_t>(pm->GetCurrentLevel() - 1)]
                                : nullptr;
    const LevelSceneDef* scene = info && levelScenes ? levelScenes->Find(info->nameScene) : nullptr;
    if (scene && !scene->arena.empty()) {
      // Works on a copy, as the scene definition is const and shared. The cast to unsigned char is
      // needed because toupper is undefined for negative values, which a plain char may hold for
      // non-ASCII bytes.
      std::string arena = scene->arena;
      for (char& ch : arena) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      line += "  -  " + arena;
    }
    textCurrentLevel->text = line;
  }
  // The back key is ignored during loading, so the panels do not change while a battle is on its
  // way.
  if (LoadingScreenManager::IsLoading() || !Input::backPressed()) return;
  // With the else, one press takes at most one of these two steps. The boosters lead back to the
  // pre-battle panel, not to the main one, which retraces the way they were opened.
  if (preGamePanel && preGamePanel->gameObject().activeSelf()) ClosePreGame();
  else if (preGameBustersPanel && preGameBustersPanel->activeSelf()) BackToSelectLevelAndTank();
  if (chestLoot && chestLoot->activeSelf()) HideChestLoot();
}

void NewMainMenu::OpenGarage() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->OpenGarage();
}
void NewMainMenu::OpenShop() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->OpenShop();
}
void NewMainMenu::OpenInventory() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->OpenInventory();
}

// Swaps the main panel for the pre-battle one and hides the panels of BaseMainMenu as well.
// ClosePreGame is the counterpart that brings both back, so the two have to stay in step.
void NewMainMenu::OpenPreGame() {
  if (preGamePanel) preGamePanel->Show();
  if (debugWavesPanel) debugWavesPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(false);
  if (BaseMainMenu::instance) BaseMainMenu::instance->HidePanels();
}

void NewMainMenu::ClosePreGame() {
  if (preGamePanel) preGamePanel->Hide();
  if (debugWavesPanel) debugWavesPanel->SetActive(false);
  if (mainPanel) mainPanel->SetActive(true);
  if (BaseMainMenu::instance) BaseMainMenu::instance->ShowPanels();
}

// Does not touch the main panel or BaseMainMenu: OpenPreGame has already hidden them, and they
// stay hidden until ClosePreGame.
void NewMainMenu::OpenPreGameBusters() {
  if (preGamePanel) preGamePanel->Hide();
  if (preGameBustersPanel) preGameBustersPanel->SetActive(true);
}
void NewMainMenu::ClickShowBusters() { OpenPreGameBusters(); }
void NewMainMenu::BackToSelectLevelAndTank() {
  if (preGamePanel) preGamePanel->Show();
  if (preGameBustersPanel) preGameBustersPanel->SetActive(false);
}
// Both free chests share this one view. The type is written before RefreshGenerateLoot, so that
// call finds the chest just opened and not the type left by the one before.
void NewMainMenu::ShowChestLoot(TypeChest typeChest) {
  if (!chestLoot || !chestLootView) return;
  chestLoot->SetActive(true);
  chestLootView->typeChest = typeChest;
  chestLootView->RefreshGenerateLoot(-1);
}

void NewMainMenu::HideChestLoot() {
  if (chestLoot) chestLoot->SetActive(false);
}
void NewMainMenu::OpenDebugWaves() {
  if (preGamePanel) preGamePanel->Hide();
  if (debugWavesPanel) debugWavesPanel->SetActive(true);
  if (BaseMainMenu::instance) BaseMainMenu::instance->HidePanels();
}
void NewMainMenu::CloseDebugWaves() {
  if (preGamePanel) preGamePanel->Hide();
  if (debugWavesPanel) debugWavesPanel->SetActive(false);
}

std::string NewMainMenu::GetNameMenuInGameScene(const std::string& /*levelSceneName*/) { return "InGameMenu"; }

// Serves the FIGHT! buttons of both the pre-battle and the booster panel. It takes no level
// argument: selecting a cell has already stored the level in PlayerManager. The checks come before
// LoadScenes, so a missing manager or level leaves the player in the menu with an error in the
// log.
void NewMainMenu::ClickBattle() {
  if (!pregameLevelsScroll) return;
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) {
    LogNoPlayerManager("NewMainMenu");
    return;
  }
  const LevelInfo* level = pm->GetCurrentLevelInfo();
  if (!level) {
    Log::Error("NewMainMenu: the current level " + std::to_string(pm->GetCurrentLevel()) + " is not in the level list");
    return;
  }
  LoadingScreenManager::LoadScenes(level->nameScene, GetNameMenuInGameScene(level->nameScene));
  BeginBattle(gameObject().engine());
  // The selected tank is optional; without one the event carries an empty string.
  LogAnalyticsEvent("GameStarted", {{"Level", level->nameScene}, {"Tank", pm->garage.selectedPlayTankId.value_or("")}});
}

namespace {

// Creates the light, the camera and the turntable as objects of their own, outside the canvas, and
// hands the tank list the container in which its tank is shown.
void BuildMenuStage(Engine& engine, PregameTanksScroll& tanks) {
  // The stage of the turntable: the tank turns in the upper middle of the screen.
  GameObject* light = engine.CreateObject("MenuLight");
  light->transform().SetLocalRotation(Quaternion::Euler(50, -30, 0));
  light->AddComponent<Light>()->intensity = 1.1f;
  GameObject* cam = engine.CreateObject("MenuCamera");
  // From 3.6 up and 10.5 back, the turntable's centre lies about 19 degrees below the horizontal
  // (atan of 3.6 / 10.5). The camera is pitched down 26, so the centre appears some 7 degrees
  // above the middle of the screen, clear of the lower panel. Height, distance and pitch have to
  // be changed together.
  cam->transform().SetLocalPosition({0, 3.6f, -10.5f});
  cam->transform().SetLocalRotation(Quaternion::Euler(26, 0, 0));
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 50;
  camera->backgroundColor = Color::Hex(0x1b2733);
  GameObject* rim = engine.CreateObject("TurntableRim");
  auto* r = rim->AddComponent<GroundSprite>();
  r->sprite = "circle";
  r->size = {5.6f, 5.6f};
  r->color = Color(0.14f, 0.19f, 0.25f, 1);
  GameObject* disc = engine.CreateObject("Turntable");
  auto* plate = disc->AddComponent<GroundSprite>();
  plate->sprite = "circle";
  // A plate 5.0 across on a rim of 5.6 leaves a ring 0.3 wide visible all round. The small height
  // lifts the plate off the ground so that it draws over the rim.
  plate->size = {5.0f, 5.0f};
  plate->height = 0.03f;
  plate->color = Color(0.27f, 0.34f, 0.42f, 1);
  GameObject* spin = engine.CreateObject("TankContainer");
  spin->transform().SetLocalRotation(Quaternion::Euler(0, 200, 0));
  spin->AddComponent<TankTurntable>();
  tanks.viewTankContainer = &spin->transform();
}

// The development panel of the power-based waves: level and wave, the generate button
// and what the generator would bring.
void BuildDebugWavesPanel(Engine& engine, Transform& root, NewMainMenu& page, const PowerWavesDef* power) {
  // Builds the panel once and leaves it switched off; OpenDebugWaves and CloseDebugWaves then only
  // toggle it. `power` may be null and is passed on as it is.
  RectTransform* panel = MakeFill(engine, root, "DebugWavesPanel");
  AddImage(*panel, "", Color(0.03f, 0.05f, 0.08f, 0.94f), true);
  panel->gameObject().AddComponent<FocusScope>()->priority = 20;
  // The callbacks run long after this function has returned, so they capture a copy of the
  // pointer, not the reference parameter. The page sits on the canvas that holds this panel.
  NewMainMenu* self = &page;
  panel->gameObject().AddComponent<BackHandler>()->onBack = [self] { self->CloseDebugWaves(); };
  auto* debug = panel->gameObject().AddComponent<DebugWavesPanel>();
  debug->power = power;
  // Makes a caption with its dropdown 130 to the right of it and returns the dropdown. Capturing
  // everything by reference is fine here because the lambda is called only inside this function.
  auto dropdown = [&](const std::string& name, const char* caption, float x) {
    RectTransform* cap = MakeRect(engine, panel->transform(), name + "Caption", {0, 1}, {0, 1}, {x, -40}, {140, 40});
    AddText(*cap, caption, 26, ScreenStyle::kTextDim, UiTextAlign::MiddleRight);
    RectTransform* rt = MakeRect(engine, panel->transform(), name, {0, 1}, {0, 1}, {x + 130, -40}, {110, 48});
    AddImage(*rt, "rounded", ScreenStyle::kSecondary, true);
    auto* d = rt->gameObject().AddComponent<Dropdown>();
    RectTransform* label = MakeFill(engine, rt->transform(), "Label");
    d->captionText = AddText(*label, "1", 26, Color::white());
    rt->gameObject().AddComponent<DebugDropDown>()->dropdown = d;
    return d;
  };
  debug->levelDropdown = dropdown("DropdownLevel", "LEVEL", 90);
  debug->waveDropdown = dropdown("DropdownWave", "WAVE", 340);
  Ref<DebugWavesPanel> ref = debug;
  MakeButton(engine, panel->transform(), "ButtonGenerateWaves", "GENERATE", {0, 1}, {0, 1}, {700, -40}, {220, 56},
             ScreenStyle::kPrimary, 28, [ref] {
               if (ref) ref->GenerateWaves();
             });
  MakeButton(engine, panel->transform(), "ButtonCloseDebugWaves", "CLOSE", {1, 1}, {1, 1}, {-100, -40}, {160, 56},
             ScreenStyle::kSecondary, 28, [self] { self->CloseDebugWaves(); });
  // The text stretches with the panel but is 120 shorter and moved 40 down, which leaves the strip
  // at the top to the dropdowns and buttons.
  RectTransform* text = MakeRect(engine, panel->transform(), "Text", {0, 0}, {1, 1}, {0, -40}, {-80, -120});
  debug->text = AddText(*text, "", 18, Color::white(), UiTextAlign::UpperLeft);
  page.debugWavesPanel = &panel->gameObject();
  panel->gameObject().SetActive(false);
}

}  // namespace

void RegisterMainMenuScene(Engine& engine, const LevelScenes& levelScenes, const HeroTemplates& heroes,
                           const LevelWaves* waves) {
  // Nothing is built at this point; the step is stored with the scene and runs later. It holds
  // `levelScenes` and `heroes` by reference and `waves` as a pointer, and `power` points into
  // `waves`, so all of them must still exist when the scene is built and used.
  SceneDef def;
  def.steps.push_back([&engine, &levelScenes, &heroes, waves] {
    const PowerWavesDef* power = waves ? &waves->power : nullptr;
    GameObject* canvas = MakeScreenCanvas(engine, "MainMenuCanvas", 5);
    auto* page = canvas->AddComponent<NewMainMenu>();
    page->levelScenes = &levelScenes;
    Transform& root = canvas->transform();

    // Main panel: the tank on its turntable, the level line and the battle button.
    RectTransform* main = MakeFill(engine, root, "MainPanel");
    // The focus priorities form one scale across the page: 0 for the main panel, 10 for the
    // pre-battle and booster panels, which replace each other, 20 for the debug waves and 30 for
    // the chest view. A new panel needs a value that fits its place among these.
    main->gameObject().AddComponent<FocusScope>()->priority = 0;
    RectTransform* levelLine = MakeRect(engine, main->transform(), "CurrentLevel", {0.5f, 0}, {0.5f, 0}, {0, 306}, {700, 50});
    // The text for stage 1 is only a start value; Update replaces it once PlayerManager is there.
    page->textCurrentLevel = AddText(*levelLine, StageText(1), 40, Color::white());
    MadeButton battle = MakeButton(engine, main->transform(), "ButtonBattle", "BATTLE", {0.5f, 0}, {0.5f, 0},
                                   {0, 226}, {380, 100}, ScreenStyle::kPrimary, 52, [page] { page->OpenPreGame(); });
    main->gameObject().GetComponent<FocusScope>()->defaultButton = battle.button;
    page->mainPanel = &main->gameObject();

    // Pre-battle panel: level and tank choice over the turntable.
    RectTransform* pre = MakeFill(engine, root, "PreGamePanel");
    auto* preMenu = pre->gameObject().AddComponent<PreGameMenu>();
    // The back key closes it before the frame hears it (which would ask to quit).
    pre->gameObject().AddComponent<BackHandler>()->onBack = [page] {
      if (!LoadingScreenManager::IsLoading()) page->ClosePreGame();
    };
    auto* preScope = pre->gameObject().AddComponent<FocusScope>();
    preScope->priority = 10;
    RectTransform* topBar = MakeRect(engine, pre->transform(), "TopBar", {0, 1}, {1, 1}, {0, 0}, {0, 84}, {0.5f, 1});
    AddImage(*topBar, "", Color(0.03f, 0.05f, 0.08f, 0.78f));
    RectTransform* title = MakeRect(engine, topBar->transform(), "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {700, 60});
    AddText(*title, "CHOOSE STAGE AND TANK", 40, ScreenStyle::kAccent);
    MakeButton(engine, topBar->transform(), "ButtonBack", "BACK", {0, 0.5f}, {0, 0.5f}, {100, 0}, {160, 60},
               ScreenStyle::kSecondary, 30, [page] { page->ClosePreGame(); });
    RectTransform* tankName = MakeRect(engine, pre->transform(), "SelectedTank", {0.5f, 0}, {0.5f, 0}, {0, 404}, {700, 44});

    RectTransform* lower = MakeRect(engine, pre->transform(), "LowerPanel", {0, 0}, {1, 0}, {0, 0}, {0, 384}, {0.5f, 0});
    AddImage(*lower, "", ScreenStyle::kPanel);
    // Makes a horizontal list: a masked view, an empty content and a caption above it. Position
    // and size refer to the view's lower left corner, because its pivot is {0, 0}; the caption is
    // placed from the same corner.
    auto scrollView = [&](const std::string& name, Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, const char* caption) {
      RectTransform* view = MakeRect(engine, lower->transform(), name, aMin, aMax, pos, size, {0, 0});
      AddImage(*view, "rounded", Color(0, 0, 0, 0.35f), true);  // takes drags between the cells
      view->gameObject().AddComponent<RectMask2D>();
      auto* scroll = view->gameObject().AddComponent<ScrollRect>();
      scroll->vertical = false;
      // The content fills the height of the view and starts with no width. The list that owns it
      // sets the width after laying out its cells, as PregameLevelsScroll::AddedCells does.
      RectTransform* contentRt = MakeRect(engine, view->transform(), "Content", {0, 0}, {0, 1}, {}, {0, 0}, {0, 0.5f});
      scroll->content = contentRt;
      // Beside the view, not in it: the mask would clip it.
      RectTransform* cap = MakeRect(engine, lower->transform(), std::string(name) + "Caption", aMin, aMin,
                                    {pos.x + 12, pos.y + size.y + 2}, {300, 26}, {0, 0});
      AddText(*cap, caption, 20, ScreenStyle::kTextDim, UiTextAlign::MiddleLeft);
      return scroll;
    };
    // The heights are fitted to the 384 of the lower panel. The level view spans 16 to 126 and its
    // caption 128 to 154, just under the tank view at 160; that one ends at 340 and its caption at
    // 368. Making one taller means moving the rest.
    ScrollRect* tanksView = scrollView("TanksScroll", {0, 0}, {1, 0}, {30, 160}, {-60, 180}, "TANK");
    ScrollRect* levelsView = scrollView("LevelsScroll", {0, 0}, {1, 0}, {30, 16}, {-420, 110}, kStageWord);

    auto* tanks = tanksView->gameObject().AddComponent<PregameTanksScroll>();
    tanks->scrollRect = tanksView;
    tanks->heroes = &heroes;
    tanks->selectedName = AddText(*tankName, "", 32, Color::white());
    // The lambda is stored in the very object it points to, so the raw `tanks` pointer lives as
    // long as the lambda does. The same holds for `levels` below.
    tanks->prefabTankCell = [&engine, tanks](Transform& parent) { return BuildTankCell(engine, parent, *tanks); };
    auto* levels = levelsView->gameObject().AddComponent<PregameLevelsScroll>();
    levels->scrollRect = levelsView;
    levels->prefabLevelCell = [&engine, levels](Transform& parent) { return BuildLevelCell(engine, parent, *levels); };
    // Collects the ids of both kinds of general, against which LevelKindTag compares the tanks of
    // a level. Without `waves` the list stays empty and no level is marked as a boss level.
    if (waves)
      for (const EnemyDef& e : waves->enemies)
        if (e.kind == EnemyKind::General || e.kind == EnemyKind::GeneralArena) levels->bossTemplates.push_back(e.id);
    // The level view is 420 narrower than the panel, while the tank view is only 60 narrower; the
    // difference is the room for this button.
    MadeButton play = MakeButton(engine, lower->transform(), "ButtonPlay", "FIGHT!", {1, 0}, {1, 0}, {-190, 71},
                                 {320, 110}, ScreenStyle::kPrimary, 52, [page] { page->ClickBattle(); });
    preScope->defaultButton = play.button;
    preMenu->levelsScroll = levels;
    page->preGamePanel = preMenu;
    page->pregameLevelsScroll = levels;
    page->pregameTanksScroll = tanks;
    MakeButton(engine, topBar->transform(), "ButtonDebugWaves", "WAVES", {1, 0.5f}, {1, 0.5f}, {-100, 0}, {160, 60},
               ScreenStyle::kSecondary, 26, [page] { page->OpenDebugWaves(); });
    BuildDebugWavesPanel(engine, root, *page, power);

    BuildMenuStage(engine, *tanks);

    // The two free chests at the left of the main panel.
    auto freeChest = [&](const std::string& name, const std::string& prefName, int hours, float y, const char* title) {
      RectTransform* rt = MakeRect(engine, main->transform(), name, {0, 0.5f}, {0, 0.5f}, {110, y}, {170, 150});
      AddImage(*rt, "rounded", ScreenStyle::kPanelLight, true);
      RectTransform* pic = MakeRect(engine, rt->transform(), "Picture", {0.5f, 1}, {0.5f, 1}, {0, -38}, {86, 50});
      AddImage(*pic, "rounded", Color::Hex(0xb8742e));
      RectTransform* cap = MakeRect(engine, rt->transform(), "Title", {0, 1}, {1, 1}, {0, -76}, {-10, 24}, {0.5f, 1});
      AddText(*cap, title, 18, ScreenStyle::kAccent);
      RectTransform* timer = MakeRect(engine, rt->transform(), "Timer", {0, 0}, {1, 0}, {0, 28}, {-10, 48});
      auto* chest = rt->gameObject().AddComponent<FreeChestWithTimer>();
      chest->nameChest = prefName;
      chest->countHoursTimer = hours;
      chest->textTimer = AddText(*timer, "", 20, Color::white());
      chest->showChestLoot = [page](TypeChest t) { page->ShowChestLoot(t); };
      rt->gameObject().AddComponent<Button>()->onClick.AddListener([chest = Ref<FreeChestWithTimer>(chest)] {
        if (chest) chest->Click();
      });
      return chest;
    };
    page->smallChest = freeChest("ButtonSmallChest", "SmallChest", 4, 80, "DAILY CHEST");
    page->bigChest = freeChest("ButtonBigChest", "BigChest", 12, -90, "BIG CHEST");

    // The free chests' loot view.
    RectTransform* dim = MakeFill(engine, root, "MenuChestView");
    AddImage(*dim, "", Color(0, 0, 0, 0.7f), true);
    auto* chestScope = dim->gameObject().AddComponent<FocusScope>();
    chestScope->priority = 30;
    dim->gameObject().AddComponent<BackHandler>()->onBack = [page] { page->HideChestLoot(); };
    RectTransform* box = MakeRect(engine, dim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 460});
    AddImage(*box, "rounded", ScreenStyle::kPanel, true);
    RectTransform* lootArea = MakeRect(engine, box->transform(), "Loot", {0, 0}, {1, 1}, {0, 30}, {-30, -110});
    // The type given here is only a start value, as ShowChestLoot sets it anew for each chest
    // opened.
    page->chestLootView = BuildChestLootView(engine, *lootArea, {.typeChest = TypeChest::Hours4, .name = "MenuChestLoot"});
    MadeButton closeChest = MakeButton(engine, box->transform(), "ButtonCloseMenuChest", "OK", {0.5f, 0}, {0.5f, 0},
                                       {0, 46}, {220, 64}, ScreenStyle::kPrimary, 30, [page] { page->HideChestLoot(); });
    chestScope->defaultButton = closeChest.button;
    // The panel is still active here; Start hides it through this reference, so it has to be set
    // in the build step.
    page->chestLoot = &dim->gameObject();

    // The booster panel: one-battle boosters for a rewarded video, then the fight.
    MakeButton(engine, topBar->transform(), "ButtonBoosters", "BOOSTERS", {1, 0.5f}, {1, 0.5f}, {-130, 0}, {220, 60},
               ScreenStyle::kSecondary, 28, [page] { page->ClickShowBusters(); });
    RectTransform* boost = MakeFill(engine, root, "PreGameBoostersPanel");
    AddImage(*boost, "", Color(0.03f, 0.05f, 0.08f, 0.85f), true);
    auto* boostScope = boost->gameObject().AddComponent<FocusScope>();
    boostScope->priority = 10;
    // Once ClickBattle has begun loading, the back key must not bring the pre-battle panel up
    // again.
    boost->gameObject().AddComponent<BackHandler>()->onBack = [page] {
      if (!LoadingScreenManager::IsLoading()) page->BackToSelectLevelAndTank();
    };
    RectTransform* btitle = MakeRect(engine, boost->transform(), "Title", {0.5f, 1}, {0.5f, 1}, {0, -60}, {800, 60});
    AddText(*btitle, "BOOSTERS FOR THIS BATTLE", 40, ScreenStyle::kAccent);
    RectTransform* bhint = MakeRect(engine, boost->transform(), "Hint", {0.5f, 1}, {0.5f, 1}, {0, -110}, {860, 36});
    AddText(*bhint, "Watch a video for one booster; each lasts one battle", 24, ScreenStyle::kTextDim);
    struct BoosterDef {
      BoosterType type;
      const char* label;
    };
    // The order here is the order on screen from left to right. The loop below runs to a fixed 4
    // and its positions are worked out for four, so a further booster needs both changed.
    const BoosterDef boosters[] = {{BoosterType::ExtraHP, "+30% HEALTH"},
                                   {BoosterType::HalfRepairPrice, "HALF REPAIR PRICE"},
                                   {BoosterType::ExtraCash, "EXTRA GOLD"},
                                   {BoosterType::ExtraChest, "EXTRA CHEST"}};
    for (int i = 0; i < 4; ++i) {
      // Gives -330, -110, 110 and 330: a step of 220 for buttons 200 wide leaves gaps of 20 and
      // keeps the row centred.
      const float x = -330.0f + 220.0f * static_cast<float>(i);
      RectTransform* b = MakeRect(engine, boost->transform(), std::string("ButtonBooster") + BoosterName(boosters[i].type),
                                  {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 20}, {200, 220});
      AddImage(*b, "rounded", ScreenStyle::kPanelLight, true);
      auto* rb = b->gameObject().AddComponent<ButtonRewardedBooster>();
      rb->boosterType = boosters[i].type;
      RectTransform* label = MakeRect(engine, b->transform(), "Text", {0, 0.5f}, {1, 1}, {0, 0}, {-16, 0});
      rb->textMain = AddText(*label, boosters[i].label, 24, Color::white());
      RectTransform* video = MakeRect(engine, b->transform(), "Video", {0.5f, 0}, {0.5f, 0}, {0, 50}, {150, 44});
      AddImage(*video, "rounded", ScreenStyle::kPrimary);
      AddText(*MakeFill(engine, video->transform(), "Text"), "WATCH", 22, Color::white());
      // Keeps the object of the whole WATCH badge, not just its image, so the label inside it goes
      // along when the badge is switched on or off.
      rb->imageVideo = &video->gameObject();
      rb->btn = b->gameObject().AddComponent<Button>();
      // The handler holds a Ref and tests it, so a click that arrives after the component is gone
      // does nothing.
      rb->btn->onClick.AddListener([rb = Ref<ButtonRewardedBooster>(rb)] {
        if (rb) rb->GetBooster();
      });
    }
    MakeButton(engine, boost->transform(), "ButtonBoostersBack", "BACK", {0, 0}, {0, 0}, {130, 70}, {200, 70},
               ScreenStyle::kSecondary, 30, [page] { page->BackToSelectLevelAndTank(); });
    MadeButton fight = MakeButton(engine, boost->transform(), "ButtonBoostersFight", "FIGHT!", {1, 0}, {1, 0}, {-190, 70},
                                  {320, 90}, ScreenStyle::kPrimary, 46, [page] { page->ClickBattle(); });
    boostScope->defaultButton = fight.button;
    page->preGameBustersPanel = &boost->gameObject();
  });
  engine.scenes().Register("MainMenu", std::move(def));
}

}  // namespace ts
