/*
 * Starts the run. The registered scene draws the splash picture and adds a SplashScreen, whose
 * Awake creates the game root and whose Start schedules the move to the main scene. Creating the
 * root loads the profile while listening to the log for damaged save files, then builds the battle
 * templates, then the focus, sound, analytics, notification, ad and store services. The root's
 * static instance guards all of this, so showing the splash again repeats none of it.
 */
#include "screens/flow/splash_screen.h"

#include "platform/sdk/store.h"
#include "platform/sdk/store_iap_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/menu/free_chests.h"
#include "screens/menu/shop.h"

#include <string_view>

#include "battle/bosses/boss_builders.h"
#include "battle/core/battle_builders.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/session/hero_templates.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/json_reader.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/sdk/ads_manager.h"
#include "platform/sdk/analytics_manager.h"
#include "platform/sdk/notifications.h"
#include "platform/singleton.h"
#include "profile/profile_setup.h"
#include "screens/flow/game_scenes.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/common/sound_settings.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {

namespace {
// The store, the purchase manager (whose purchases are credited once each, through the
// gem packs' credit) and the daily gift counter.
void CreateGameServices(Engine& engine) {
  DesktopStore* store = CreateDesktopStore(engine);
  store->dialogDecorator = [](GameObject& panel, Button* buy) {
    auto* scope = panel.AddComponent<FocusScope>();
    scope->priority = 90;
    scope->defaultButton = buy;
  };
  IAPManager* iap = CreateIAPManager(engine);
  iap->creditPurchase = [](int pack, const std::string& transactionId) { return CreditGemPack(pack, transactionId); };
  CreateGiftManager(engine);
}
}  // namespace


void GameRoot::Awake() { ClaimPersistentInstance(instance, *this); }
void GameRoot::OnDestroy() { ReleaseInstance(instance, *this); }

std::string GameRoot::TakeStartupNotice() {
  std::string s;
  // The swap hands the text over and leaves the member empty in one step, which is why the next
  // call returns "".
  s.swap(startupNotice);
  return s;
}

namespace {

// The profile reports a damaged save file as an error line naming the file and where it
// was put; the player hears of it once, on the menu.
std::string NoticeFrom(const std::vector<std::string>& errors) {
  if (errors.empty()) return "";
  std::string files;
  for (const std::string& e : errors) {
    // "cannot load <path>: <reason>; the file was set aside as <name>"
    std::string_view v(e);
    size_t start = v.find("cannot load ");
    // The colon is searched for after the 12 characters of the prefix. In "cannot load
    // saves/profile.json: bad value", start is 0 and colon is 30, so the path is the 18 characters
    // from 12, and the part after the last slash is "profile.json".
    size_t colon = v.find(':', start == std::string_view::npos ? 0 : start + 12);
    if (start == std::string_view::npos || colon == std::string_view::npos) continue;
    std::string path(v.substr(start + 12, colon - start - 12));
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file reported twice is named once in the notice.
    if (files.find(name) == std::string::npos) files += (files.empty() ? "" : ", ") + name;
  }
  // Errors were logged but none had the expected form, so there is no file to name and no notice.
  if (files.empty()) return "";
  return "A damaged save file (" + files + ") was set aside; the game goes on with what could be read.";
}

void BuildTemplates(Engine& engine, const GameContent& c) {
  BuildBattleTemplates(engine, c.levels.battle);
  try {
    // Both loads share one try: a ContentError from the weapons also skips the skills. It is
    // logged and not passed on, so the hero, boss and enemy steps below still run.
    LoadWeaponTemplates(engine, c.dir);
    LoadSkillTemplates(engine, c.dir);
  } catch (const ContentError& e) {
    Log::Error(std::string("content error: ") + e.what());
  }
  BuildHeroTemplates(engine, c.heroes);
  RegisterBossKinds();
  BuildEnemyTemplates(engine, c.waves.enemies);
}

}  // namespace

GameRoot* CreateGameRoot(Engine& engine, const GameContent& content) {
  if (GameRoot::instance) return GameRoot::instance;
  GameObject* go = engine.CreateObject("GameRoot");
  auto* root = go->AddComponent<GameRoot>();
  // Only the address is kept, so the caller's content must live as long as the root.
  root->content = &content;

  std::vector<std::string> saveErrors;
  {
    Log::Sink previous;
    // The temporary sink copies matching error lines and passes every line on to the earlier sink,
    // so the log itself loses nothing. It has to be in place before the profile objects are made,
    // as their load errors are what it collects.
    previous = Log::SetSink([&saveErrors, &previous](LogLevel level, std::string_view text) {
      if (level == LogLevel::Error && text.find("cannot load ") != std::string_view::npos)
        saveErrors.emplace_back(text);
      if (previous) previous(level, text);
    });
    CreateProfileObjects(engine, content.profile);
    // The temporary sink refers to two local variables, so it must be replaced before they go out
    // of scope; a later log line would otherwise write to dead memory.
    Log::SetSink(previous);
  }
  root->startupNotice = NoticeFrom(saveErrors);
  if (!root->templatesBuilt) {
    BuildTemplates(engine, content);
    root->templatesBuilt = true;
  }
  CreateMenuFocus(engine);
  CreateSoundAndSettings(engine);
  CreateAnalyticsManager(engine);
  CreateNotificationManager(engine);
  if (AdsManager* ads = CreateAdsManager(engine))
    ads->battleRunning = [] {
      // The menu is looked up at each call, so the answer follows scene changes: false with no
      // battle menu, true while the outcome is open, false again after a win or a loss.
      MenuInGame* m = MenuInGame::instance;
      return m && m->outcome == BattleOutcome::None;
    };
  CreateGameServices(engine);
  return root;
}

void SplashScreen::Awake() {
  if (content) CreateGameRoot(gameObject().engine(), *content);
}

void SplashScreen::Start() {
  gameObject().engine().SetTargetFrameRate(frameRate);
  // The call goes by name, so the string must match the entry in kMethods; renaming the method
  // means changing both.
  Invoke("LoadMainScene", delay);
}

void SplashScreen::LoadMainScene() { LoadingScreenManager::LoadScene("MainScene"); }

void RegisterSplashScene(Engine& engine, const GameContent& content) {
  SceneDef def;
  // The step holds references to the engine and the content, so both must still exist whenever it
  // runs.
  def.steps.push_back([&engine, &content] {
    GameObject* canvas = MakeScreenCanvas(engine, "SplashCanvas", 0);
    RectTransform* back = MakeFill(engine, canvas->transform(), "Background");
    AddImage(*back, "", Color::Hex(0x10161e));
    // The x anchors stretch from 0 to 1, so a width of 0 means the full canvas width; the y
    // anchors are equal, so 220 is the real height.
    RectTransform* band = MakeRect(engine, canvas->transform(), "Band", {0, 0.5f}, {1, 0.5f}, {0, 10}, {0, 220});
    AddImage(*band, "", Color(0.12f, 0.16f, 0.22f, 1));
    RectTransform* title = MakeRect(engine, canvas->transform(), "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {1100, 140});
    AddText(*title, "TREADSTORM", 120, ScreenStyle::kAccent);
    RectTransform* sub = MakeRect(engine, canvas->transform(), "Subtitle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {900, 40});
    AddText(*sub, "TANK ARENA", 34, ScreenStyle::kTextDim);
    GameObject* splash = engine.CreateObject("Splash");
    splash->SetActive(false);  // Awake must see the content
    splash->AddComponent<SplashScreen>()->content = &content;
    splash->SetActive(true);
  });
  engine.scenes().Register("Splash", std::move(def));
}

}  // namespace ts
