#include "screens/common/loading_screen_manager.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/scene_manager.h"
#include "screens/common/screen_widgets.h"

namespace ts {


namespace {
// From a LoadScenes call until its loading screen is gone.
EngineValue<bool> g_loading{false};
}  // namespace

void LoadingScreenManager::LoadScene(const std::string& loadScene) { LoadScenes(loadScene, ""); }

void LoadingScreenManager::LoadScenes(const std::string& loadScene1, const std::string& loadScene2) {
  sceneToLoad1 = loadScene1;
  sceneToLoad2 = loadScene2;
  Engine* engine = Engine::Current();
  if (!engine) return;
  // One loading screen at a time: a second one would unload the first halfway through
  // its sequence and leave two sequences loading. The names above are still replaced.
  if (instance || engine->scenes().GetSceneByName(loadingScene).valid()) return;
  g_loading = true;
  engine->scenes().LoadScene(loadingScene, LoadSceneMode::Additive);
}

bool LoadingScreenManager::IsLoading() { return g_loading; }

void LoadingScreenManager::Awake() { instance = this; }

void LoadingScreenManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  g_loading = false;
}

void LoadingScreenManager::Start() { StartSequence("LoadAsync"); }

void LoadingScreenManager::SetAlpha(float a) {
  if (!fadeOverlay) return;
  if (auto* group = fadeOverlay->gameObject().GetComponent<CanvasGroup>()) {
    group->alpha = a;
    group->blocksRaycasts = a > 0;
  } else {
    fadeOverlay->color.a = a;
  }
}

Sequence LoadingScreenManager::Fade(float from, float to) {
  const float start = Time::time();
  SetAlpha(from);
  while (fadeDuration > 0 && Time::time() - start < fadeDuration) {
    SetAlpha(from + (to - from) * std::clamp((Time::time() - start) / fadeDuration, 0.0f, 1.0f));
    co_await NextFrame();
  }
  SetAlpha(to);
}

Sequence LoadingScreenManager::LoadAsync() {
  SceneManager& scenes = gameObject().engine().scenes();
  if (slider) slider->SetValueWithoutNotify(0);
  // 1. Cover the old scenes.
  co_await Fade(0, 1);

  // 2. Everything but the loading screen goes.
  std::vector<std::string> open;
  for (int i = 0; i < scenes.sceneCount(); ++i)
    if (Scene s = scenes.GetSceneAt(i); s.name != loadingScene) open.push_back(s.name);
  for (const std::string& name : open) scenes.UnloadSceneAsync(name);

  // 3. The requested scenes, beside this one.
  std::string first = sceneToLoad1, second = sceneToLoad2;
  operation = scenes.LoadSceneAsync(first, LoadSceneMode::Additive);
  if (!operation && first != "MainScene" && scenes.IsRegistered("MainScene")) {
    // A scene that cannot be loaded must not leave the player on an empty screen.
    Log::Error("LoadingScreenManager: cannot load '" + first + "'; back to the main scene");
    first = "MainScene";
    second.clear();
    operation = scenes.LoadSceneAsync(first, LoadSceneMode::Additive);
  }
  if (!second.empty()) {
    if (scenes.IsRegistered(second)) scenes.LoadSceneAsync(second, LoadSceneMode::Additive);
    else Log::Error("LoadingScreenManager: no scene named '" + second + "' to load beside '" + first + "'");
  }

  // 4. Progress until the first scene is in.
  while (operation && !operation->isDone()) {
    if (slider) slider->SetValueWithoutNotify(std::clamp(operation->progress() / 0.9f, 0.0f, 1.0f));
    co_await NextFrame();
  }
  if (slider) slider->SetValueWithoutNotify(1);

  // 5. The first scene takes the new objects.
  if (Scene s = scenes.GetSceneByName(first); s.valid()) scenes.SetActiveScene(s);
  co_await Wait(waitOnLoadEnd);

  // 6., 7. Uncover and leave.
  co_await Fade(1, 0);
  scenes.UnloadSceneAsync(loadingScene);
}

void RegisterLoadingScreenScene(Engine& engine) {
  SceneDef def;
  def.steps.push_back([&engine] {
    GameObject* canvas = MakeScreenCanvas(engine, "LoadingCanvas", 900);
    auto* manager = canvas->AddComponent<LoadingScreenManager>();
    RectTransform* overlay = MakeFill(engine, canvas->transform(), "FadeOverlay");
    manager->fadeOverlay = AddImage(*overlay, "", Color::Hex(0x10161e), true);
    auto* group = overlay->gameObject().AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->blocksRaycasts = false;

    RectTransform* title = MakeRect(engine, overlay->transform(), "Title", {0.5f, 0.58f}, {0.5f, 0.58f}, {}, {900, 120});
    AddText(*title, "TREADSTORM", 96, ScreenStyle::kAccent);
    RectTransform* label = MakeRect(engine, overlay->transform(), "LoadingText", {0.5f, 0.36f}, {0.5f, 0.36f}, {}, {600, 40});
    AddText(*label, "LOADING", 28, ScreenStyle::kTextDim);

    RectTransform* bar = MakeRect(engine, overlay->transform(), "Slider", {0.5f, 0.29f}, {0.5f, 0.29f}, {}, {560, 18});
    auto* slider = bar->gameObject().AddComponent<Slider>();
    slider->interactable = false;  // it shows progress; nobody drags it
    RectTransform* back = MakeFill(engine, bar->transform(), "Background");
    AddImage(*back, "rounded", Color(0, 0, 0, 0.55f));
    RectTransform* fill = MakeFill(engine, bar->transform(), "Fill");
    AddImage(*fill, "rounded", Color::Hex(0x6fd3ff));
    slider->fillRect = fill;
    slider->SetValueWithoutNotify(0);
    manager->slider = slider;
  });
  engine.scenes().Register(LoadingScreenManager::loadingScene, std::move(def));
}

}  // namespace ts
