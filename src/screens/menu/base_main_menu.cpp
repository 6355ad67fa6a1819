/*
 * Runs the menu frame and swaps the page scenes shown inside it. A tab goes through OpenPage,
 * which checks the request, to LoadScene, which records the old and new page names and starts
 * LoadSceneAsync; that sequence covers the screen, exchanges the pages and uncovers it. The shared
 * flag `isDoneLoading` is the lock around all this: LoadScene refuses while it is false, and the
 * sequence or OnDestroy sets it back. RegisterMainScene describes how the frame's widgets are
 * built and wired, and Start then hides the pop-ups and opens the first page.
 */
#include "screens/menu/base_main_menu.h"

#include <algorithm>
#include <array>

#include "loot/loot_services.h"
#include "platform/audio/sound_manager.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_system.h"
#include "screens/menu/currency_views.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/common/sound_settings.h"

namespace ts {


namespace {
const char* const kPages[] = {"MainMenu", "Garage", "Shop", "Inventory"};

// An object without a Graphic is left as it is.
void SetGraphicColor(GameObject& go, Color c) {
  if (auto* g = go.GetComponent<Graphic>()) g->color = c;
}

// Looks at direct children only and returns the first match, or nullptr when there is none.
GameObject* ChildNamed(GameObject& go, std::string_view name) {
  for (Transform* t : go.transform().children())
    if (t->gameObject().name == name) return &t->gameObject();
  return nullptr;
}

// The player's progress in the top panel: levels cleared of all the levels.
class PlayerLevelText : public Behaviour<PlayerLevelText> {
 public:
  Ref<Text> text;
  void Update() override {
    PlayerManager* pm = PlayerManager::instance;
    if (!text || !pm) return;
    // The clamp keeps the count within the total: 12 completed of 10 levels would read "CLEARED
    // 10/10".
    text->text = "CLEARED " + std::to_string(std::clamp(pm->GetCountCompleteLevels(), 0, pm->GetCountLevels())) + "/" +
                 std::to_string(pm->GetCountLevels());
  }
};
}  // namespace

void BaseMainMenu::Start() {
  if (SoundManager* sm = SoundManager::instance) sm->ChangeMusic(sm->menuMusic);
  // Tab colours first, so a page that opens at once finds them set.
  for (Button* b : {mapImage.get(), garageImage.get(), shopImage.get(), inventoryImage.get()})
    if (b) b->colors = normCB;
  // The overlay must cover the screen whatever its shape.
  if (fadeOverlay) {
    auto* rt = fadeOverlay->gameObject().GetComponent<RectTransform>();
    const DisplayState& d = gameObject().engine().display();
    if (rt) {
      UiRect r = rt->screenRect();
      // An empty rectangle is skipped, as its sides are divisors below.
      if (r.width > 0 && r.height > 0) {
        // The larger ratio covers both directions. A 2400 x 1080 screen over a 1920 x 1080
        // rectangle gives max(1.25, 1) = 1.25; a factor of 1 or less changes nothing, so the
        // overlay never shrinks.
        float k = std::max(static_cast<float>(d.width) / r.width, static_cast<float>(d.height) / r.height);
        if (k > 1) fadeOverlay->transform().SetLocalScale(Vector3(k, k, 1));
      }
    }
  }
  instance = this;
  if (settingsPanel) settingsPanel->SetActive(false);
  if (quitPanel) quitPanel->SetActive(false);
  if (noticePanel) {
    // An unset function counts as an empty notice, and an empty notice hides the banner.
    std::string notice = takeStartupNotice ? takeStartupNotice() : "";
    if (noticeText) noticeText->text = notice;
    noticePanel->SetActive(!notice.empty());
  }
  // Both page names are still empty on a fresh frame, so this first load has no old page to
  // unload.
  OpenMainMenu();
}

void BaseMainMenu::OnDestroy() {
  // Clears the slot only if it still points here; another frame may have put itself there since.
  if (instance == this) instance = nullptr;
  // A page load cut short by leaving the scene must not lock the next menu's tabs.
  if (!IsSequenceRunning("LoadSceneAsync")) return;
  isDoneLoading = true;
}

void BaseMainMenu::Update() {
  // The frame's pop-ups (the notice, the settings, the quit question) and the page's own
  // panels take the back key first (they are BackHandlers); what is left is the frame's:
  // back to the main-menu page, and there the question whether to quit.
  if (LoadingScreenManager::IsLoading() || !Input::backPressed()) return;
  // The checks return one by one, so a single press closes a single panel, the notice before the
  // settings.
  if (noticePanel && noticePanel->activeSelf()) {
    CloseNotice();
    return;
  }
  if (settingsPanel && settingsPanel->activeSelf()) {
    ClickBackSettings();
    return;
  }
  // Without a quit panel, as on Android, a press on the main page falls through to OpenMainMenu,
  // which returns at once because that page is already active. A press during a page load gets
  // there too, and LoadScene refuses it.
  if (quitPanel && isDoneLoading && gameObject().engine().scenes().GetActiveScene().name == "MainMenu") {
    ClickQuit();
    return;
  }
  OpenMainMenu();
}

void BaseMainMenu::ClickQuit() {
  if (!quitPanel) return;
  quitPanel->SetActive(true);
}

void BaseMainMenu::ClickQuitYes() {
  Log::Info("BaseMainMenu: quit");
  gameObject().engine().Quit();
}

void BaseMainMenu::ClickQuitNo() {
  if (quitPanel) quitPanel->SetActive(false);
}

// Checks in order that the page is not already active, is registered, and that no load is running.
// The tab is highlighted only after LoadScene has accepted, so a refused request leaves the old
// tab marked.
void BaseMainMenu::OpenPage(const std::string& name, int tab) {
  SceneManager& scenes = gameObject().engine().scenes();
  if (scenes.GetActiveScene().name == name) return;
  if (!scenes.IsRegistered(name)) {
    Log::Warning("BaseMainMenu: the page '" + name + "' is not part of this game yet");
    return;
  }
  if (LoadScene(name)) HighlightTab(tab);
}

void BaseMainMenu::OpenMainMenu() { OpenPage("MainMenu", 1); }
void BaseMainMenu::OpenGarage() { OpenPage("Garage", 2); }
void BaseMainMenu::OpenShop() {
  // Read before the load starts, because the event below reports the page the player came from.
  std::string from = gameObject().engine().scenes().GetActiveScene().name;
  // These checks repeat those of OpenPage and LoadScene, neither of which reports back here. They
  // make sure the event is logged only when the shop really starts to load.
  if (from == "Shop" || !isDoneLoading) return;
  if (!gameObject().engine().scenes().IsRegistered("Shop")) return;
  OpenPage("Shop", 3);
  LogAnalyticsEvent("OpenShop", {{"FromScene", from}});
}
void BaseMainMenu::OpenInventory() { OpenPage("Inventory", 4); }

void BaseMainMenu::ClickBack() {
  // Remembers one step, not a history. After going from the garage to the shop the previous page
  // is "Garage"; going back makes it "Shop", so a second call returns to the shop. LoadScene
  // changes the string behind this reference, but by then the branch is chosen.
  const std::string& prev = oldLoadingSceneString;
  if (prev == "Garage") OpenGarage();
  else if (prev == "MainMenu") OpenMainMenu();
  else if (prev == "Shop") OpenShop();
}

void BaseMainMenu::ClickSettings() {
  // A toggle: the button that opens the panel also closes it.
  if (settingsPanel) settingsPanel->SetActive(!settingsPanel->activeSelf());
}
void BaseMainMenu::ClickBackSettings() {
  if (settingsPanel) settingsPanel->SetActive(false);
}
void BaseMainMenu::ShowPanels() {
  if (topPanel) topPanel->SetActive(true);
  if (bottomPanel) bottomPanel->SetActive(true);
}
void BaseMainMenu::HidePanels() {
  if (topPanel) topPanel->SetActive(false);
  if (bottomPanel) bottomPanel->SetActive(false);
}
void BaseMainMenu::CloseNotice() {
  if (noticePanel) noticePanel->SetActive(false);
}

bool BaseMainMenu::LoadScene(const std::string& name) {
  if (!isDoneLoading) return false;
  // The names move on before the sequence starts, since it reads both: the old one to unload, the
  // new one to load. From "MainMenu" to "Garage", old becomes "MainMenu" and new "Garage".
  oldLoadingSceneString = newLoadingSceneString;
  newLoadingSceneString = name;
  StartSequence("LoadSceneAsync");
  return true;
}

void BaseMainMenu::HighlightTab(int n) {
  std::array<Button*, 4> tabs{mapImage.get(), garageImage.get(), shopImage.get(), inventoryImage.get()};
  for (Button* b : tabs)
    if (b) b->colors = normCB;
  // Every tab, the inventory's too, shows the selection the same way.
  if (n == 4 && inventoryImage) inventoryImage->colors = highlightCB;
  // `n` counts from 1 and the array from 0, so n = 3 marks i = 2, the shop. The other tabs are set
  // back in the same pass, which is why no earlier selection has to be remembered.
  for (int i = 0; i < 4; ++i) {
    Button* b = tabs[static_cast<size_t>(i)];
    if (!b) continue;
    bool on = i + 1 == n;
    Color c = on ? ScreenStyle::kTabHighlight : Color::white();
    for (const char* part : {"Text", "ImageIcon"})
      if (GameObject* child = ChildNamed(b->gameObject(), part)) SetGraphicColor(*child, c);
    if (auto* rt = b->gameObject().GetComponent<RectTransform>())
      rt->anchoredPosition.y = on ? tabHeightSelected : tabHeightNormal;
  }
}

void BaseMainMenu::SetOverlayAlpha(float a) {
  if (!fadeOverlay) return;
  fadeOverlay->color.a = a;
  fadeOverlay->raycastTarget = a > 0;  // a covered page takes no taps
}

// Blends by elapsed time, not by frames. With a duration of 0.25 s, 0.1 s in gives a share of 0.4:
// alpha 0.4 when fading from 0 to 1, and 0.6 from 1 to 0. A duration of 0 or less jumps straight
// to `to`.
Sequence BaseMainMenu::Fade(float from, float to) {
  const float start = Time::time();
  SetOverlayAlpha(from);
  while (fadeDuration > 0 && Time::time() - start < fadeDuration) {
    SetOverlayAlpha(from + (to - from) * std::clamp((Time::time() - start) / fadeDuration, 0.0f, 1.0f));
    co_await NextFrame();
  }
  // The loop ends without having set the end value, so it is set exactly here. LoadSceneAsync
  // relies on it: alpha 0 is what lets taps through again.
  SetOverlayAlpha(to);
}

// The order matters: lock, cover, exchange the pages, wait, uncover, unlock. Unloading before the
// screen is covered would let the player see the old page vanish.
Sequence BaseMainMenu::LoadSceneAsync() {
  isDoneLoading = false;
  co_await NextFrame();
  co_await Fade(0, 1);
  SceneManager& scenes = gameObject().engine().scenes();
  // The old name is empty on the first load, and its scene may no longer be loaded; both cases
  // skip the unload.
  if (!oldLoadingSceneString.empty() && scenes.GetSceneByName(oldLoadingSceneString).valid())
    scenes.UnloadSceneAsync(oldLoadingSceneString);
  const std::string page = newLoadingSceneString;
  // Additive, because the frame that runs this sequence must stay loaded beside the page.
  operation = scenes.LoadSceneAsync(page, LoadSceneMode::Additive);
  // With no operation the loop is skipped and the rest still runs, so the overlay lifts and the
  // lock opens even then.
  while (operation && !operation->isDone()) {
    lastProgress = operation->progress();
    co_await NextFrame();
  }
  // The loop stops before it can record the finished state, so the full value is set here.
  lastProgress = 1;
  // OpenPage and Update tell the current page by the active scene's name, so the loaded page has
  // to become the active one.
  if (Scene s = scenes.GetSceneByName(page); s.valid()) scenes.SetActiveScene(s);
  co_await Wait(waitOnLoadEnd);
  co_await Fade(1, 0);
  // Released only after the fade, so no second page load can start while the overlay is still
  // moving.
  isDoneLoading = true;
}

void RegisterMainScene(Engine& engine, std::function<std::string()> takeStartupNotice) {
  SceneDef def;
  // Registration builds nothing; the widgets are made when this step runs. It holds the engine by
  // reference, so the engine must outlive the registered scene, and it keeps its own copy of the
  // notice function to give to the menu.
  def.steps.push_back([&engine, takeStartupNotice = std::move(takeStartupNotice)] {
    GameObject* canvas = MakeScreenCanvas(engine, "MainSceneCanvas", 10);
    auto* menu = canvas->AddComponent<BaseMainMenu>();
    menu->takeStartupNotice = takeStartupNotice;
    Transform& root = canvas->transform();

    // Top panel: the player's level on the left, gold and gems and the settings on the right.
    RectTransform* top = MakeRect(engine, root, "TopPanel", {0, 1}, {1, 1}, {0, 0}, {0, 84}, {0.5f, 1});
    AddImage(*top, "", Color(0.03f, 0.05f, 0.08f, 0.78f));
    RectTransform* levelBadge = MakeRect(engine, top->transform(), "PlayerLevel", {0, 0.5f}, {0, 0.5f}, {24, 0}, {220, 56}, {0, 0.5f});
    AddImage(*levelBadge, "rounded", ScreenStyle::kPanelLight);
    RectTransform* levelText = MakeFill(engine, levelBadge->transform(), "Text");
    // The text starts empty and is filled by the component's own Update.
    levelBadge->gameObject().AddComponent<PlayerLevelText>()->text = AddText(*levelText, "", 28, ScreenStyle::kAccent);

    auto* money = top->gameObject().AddComponent<TopPanelGoldGems>();
    // Builds one counter box and returns its number text for TopPanelGoldGems. `x` is the box's
    // right edge, measured from the panel's right side: gems span -396 to -186 and gold -624 to
    // -414, which leaves 18 between them.
    auto counter = [&](const std::string& name, float x, Color c, const char* icon) {
      RectTransform* box = MakeRect(engine, top->transform(), name, {1, 0.5f}, {1, 0.5f}, {x, 0}, {210, 56}, {1, 0.5f});
      AddImage(*box, "rounded", ScreenStyle::kPanelLight);
      RectTransform* ic = MakeRect(engine, box->transform(), "Icon", {0, 0.5f}, {0, 0.5f}, {30, 0}, {38, 38});
      AddImage(*ic, icon, c);
      RectTransform* t = MakeRect(engine, box->transform(), "Count", {0, 0}, {1, 1}, {24, 0}, {-60, 0});
      return AddText(*t, "0", 30, Color::white(), UiTextAlign::MiddleRight);
    };
    money->textCountGems = counter("Gems", -186, ScreenStyle::kGems, "circle");
    money->textCountGold = counter("Gold", -414, ScreenStyle::kGold, "circle");
    MakeButton(engine, top->transform(), "ButtonSettings", "SETTINGS", {1, 0.5f}, {1, 0.5f}, {-90, 0}, {150, 56},
               ScreenStyle::kSecondary, 22, [menu] { menu->ClickSettings(); });
#ifndef __ANDROID__
    // A desktop game quits from its menu (a phone leaves it with its home key).
    MakeButton(engine, top->transform(), "ButtonQuit", "QUIT", {0, 0.5f}, {0, 0.5f}, {326, 0}, {130, 56},
               ScreenStyle::kSecondary, 22, [menu] { menu->ClickQuit(); });
#endif
    top->gameObject().AddComponent<FocusScope>();
    menu->topPanel = &top->gameObject();

    // Bottom tab bar: the four pages.
    RectTransform* bottom = MakeRect(engine, root, "BottomPanel", {0, 0}, {1, 0}, {0, 0}, {0, 110}, {0.5f, 0});
    AddImage(*bottom, "", Color(0.03f, 0.05f, 0.08f, 0.78f));
    // The order must be the same in all three arrays and in HighlightTab, which finds a tab by its
    // position.
    Ref<Button>* slots[] = {&menu->mapImage, &menu->garageImage, &menu->shopImage, &menu->inventoryImage};
    const char* names[] = {"TabMainMenu", "TabGarage", "TabShop", "TabInventory"};
    const char* labels[] = {"BATTLE", "GARAGE", "SHOP", "INVENTORY"};
    for (int i = 0; i < 4; ++i) {
      // The anchors fall at 0.2, 0.4, 0.6 and 0.8 of the bar's width. The height of 120 equals the
      // default `tabHeightNormal`, so an unselected tab stays where it was built.
      RectTransform* tab = MakeRect(engine, bottom->transform(), names[i], {0.2f + 0.2f * i, 0}, {0.2f + 0.2f * i, 0},
                                    {0, 120}, {180, 104}, {0.5f, 1});
      AddImage(*tab, "rounded", ScreenStyle::kPanelLight, true);
      Button* b = tab->gameObject().AddComponent<Button>();
      // HighlightTab finds this child and the label by the names "ImageIcon" and "Text"; renaming
      // either would stop its recolouring.
      RectTransform* icon = MakeRect(engine, tab->transform(), "ImageIcon", {0.5f, 1}, {0.5f, 1}, {0, -34}, {40, 40});
      AddImage(*icon, "circle", Color::white());
      RectTransform* label = MakeRect(engine, tab->transform(), "Text", {0, 0}, {1, 0}, {0, 28}, {0, 36});
      AddText(*label, labels[i], 23, Color::white());
      *slots[i] = b;
    }
    menu->mapImage->onClick.AddListener([menu] { menu->OpenMainMenu(); });
    menu->garageImage->onClick.AddListener([menu] { menu->OpenGarage(); });
    menu->shopImage->onClick.AddListener([menu] { menu->OpenShop(); });
    menu->inventoryImage->onClick.AddListener([menu] { menu->OpenInventory(); });
    menu->normCB.normalColor = Color::white();
    // Copied first, so the two colour sets differ in the normal colour alone.
    menu->highlightCB = menu->normCB;
    menu->highlightCB.normalColor = ScreenStyle::kTabHighlight;
    bottom->gameObject().AddComponent<FocusScope>();
    menu->bottomPanel = &bottom->gameObject();

    // Settings: a pop-up with the music and sound switches and their volumes.
    RectTransform* dim = MakeFill(engine, root, "SettingsPanel");
    AddImage(*dim, "", Color(0, 0, 0, 0.6f), true);
    dim->gameObject().AddComponent<FocusScope>()->priority = 50;
    RectTransform* box = MakeRect(engine, dim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {620, 560});
    AddImage(*box, "rounded", ScreenStyle::kPopup, true);
    RectTransform* title = MakeRect(engine, box->transform(), "Title", {0.5f, 1}, {0.5f, 1}, {0, -50}, {400, 60});
    AddText(*title, "SETTINGS", 44, ScreenStyle::kAccent);
    BuildSoundSettingsRows(engine, box->transform(), -130);
    MadeButton close = MakeButton(engine, box->transform(), "ButtonCloseSettings", "CLOSE", {0.5f, 0}, {0.5f, 0},
                                  {0, 60}, {260, 64}, ScreenStyle::kPrimary, 30, [menu] { menu->ClickBackSettings(); });
    dim->gameObject().GetComponent<FocusScope>()->defaultButton = close.button;
    // The panel is not hidden here; Start does that through this reference.
    menu->settingsPanel = &dim->gameObject();
    dim->gameObject().AddComponent<BackHandler>()->onBack = [menu] { menu->ClickBackSettings(); };

#ifndef __ANDROID__
    // The question before quitting.
    RectTransform* quitDim = MakeFill(engine, root, "QuitPanel");
    AddImage(*quitDim, "", Color(0, 0, 0, 0.6f), true);
    quitDim->gameObject().AddComponent<FocusScope>()->priority = 60;
    RectTransform* quitBox = MakeRect(engine, quitDim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {520, 260});
    AddImage(*quitBox, "rounded", ScreenStyle::kPopup, true);
    RectTransform* quitTitle = MakeRect(engine, quitBox->transform(), "Title", {0.5f, 1}, {0.5f, 1}, {0, -64}, {460, 60});
    AddText(*quitTitle, "QUIT THE GAME?", 40, ScreenStyle::kAccent);
    MadeButton stay = MakeButton(engine, quitBox->transform(), "ButtonQuitNo", "STAY", {0.5f, 0}, {0.5f, 0}, {-110, 64},
                                 {190, 64}, ScreenStyle::kPrimary, 28, [menu] { menu->ClickQuitNo(); });
    MakeButton(engine, quitBox->transform(), "ButtonQuitYes", "QUIT", {0.5f, 0}, {0.5f, 0}, {110, 64}, {190, 64},
               ScreenStyle::kSecondary, 28, [menu] { menu->ClickQuitYes(); });
    quitDim->gameObject().GetComponent<FocusScope>()->defaultButton = stay.button;
    quitDim->gameObject().AddComponent<BackHandler>()->onBack = [menu] { menu->ClickQuitNo(); };
    // Assigned in this branch only. On Android it stays null, which is why the methods that use
    // the panel check it first.
    menu->quitPanel = &quitDim->gameObject();
#endif

    // The once-only notice (a damaged save file set aside at start).
    RectTransform* notice = MakeRect(engine, root, "NoticePanel", {0.5f, 1}, {0.5f, 1}, {0, -100}, {980, 110}, {0.5f, 1});
    AddImage(*notice, "rounded", Color(0.45f, 0.12f, 0.1f, 0.95f), true);
    notice->gameObject().AddComponent<FocusScope>()->priority = 40;
    RectTransform* noticeText = MakeRect(engine, notice->transform(), "Text", {0, 0}, {1, 1}, {-60, 0}, {-160, -10});
    // Left empty here; Start asks for the notice and fills it in.
    menu->noticeText = AddText(*noticeText, "", 24, Color::white());
    MadeButton ok = MakeButton(engine, notice->transform(), "ButtonNoticeOk", "OK", {1, 0.5f}, {1, 0.5f}, {-70, 0},
                               {100, 60}, ScreenStyle::kPrimary, 28, [menu] { menu->CloseNotice(); });
    notice->gameObject().GetComponent<FocusScope>()->defaultButton = ok.button;
    notice->gameObject().AddComponent<BackHandler>()->onBack = [menu] { menu->CloseNotice(); };
    menu->noticePanel = &notice->gameObject();

    // Over everything of the frame: the page fade.
    RectTransform* overlay = MakeFill(engine, root, "FadeOverlay");
    // Starts transparent and lets taps through; SetOverlayAlpha changes both together during a
    // page load.
    menu->fadeOverlay = AddImage(*overlay, "", Color(0.06f, 0.08f, 0.11f, 0), false);
  });
  engine.scenes().Register("MainScene", std::move(def));
}

}  // namespace ts
