#pragma once
// The loading screen: every change between the menu and a battle goes through it. The
// "Loading" scene is added beside the open scenes; its manager fades its overlay in,
// unloads every other scene, loads the requested scene (and a second one beside it),
// shows the progress on its slider, makes the first scene the active one, fades out and
// unloads itself. All of its waits are in game time.
#include <memory>
#include <string>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace ts {

class LoadingScreenManager : public Behaviour<LoadingScreenManager> {
 public:
  /// Set while a loading screen is open (one at a time).
  static inline EngineSlot<LoadingScreenManager> instance;

  /// The full-screen overlay that fades; its CanvasGroup (when it has one) fades its
  /// children with it.
  Ref<Image> fadeOverlay;
  Ref<Slider> slider;
  float waitOnLoadEnd = 0.25f;  // seconds after the load completes
  float fadeDuration = 0.25f;   // seconds of each fade
  std::shared_ptr<AsyncOperation> operation;  // the running load of the first scene
  Color colorFade{1, 1, 1, 1};

  /// The scenes requested by the last LoadScenes.
  static inline EngineValue<std::string> sceneToLoad1, sceneToLoad2;
  static constexpr const char* loadingScene = "Loading";

  /// LoadScenes(loadScene, "").
  static void LoadScene(const std::string& loadScene);
  /// Remembers both names and adds the "Loading" scene to the open scenes. A second call
  /// before the loading screen has started overwrites the names.
  static void LoadScenes(const std::string& loadScene1, const std::string& loadScene2);
  /// True from a LoadScenes call until its loading screen has unloaded itself.
  static bool IsLoading();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  Sequence LoadAsync();
  static constexpr SequenceEntry<LoadingScreenManager> kSequences[] = {{"LoadAsync", &LoadingScreenManager::LoadAsync}};

 private:
  Sequence Fade(float from, float to);
  void SetAlpha(float a);
};

/// Registers the "Loading" scene (its canvas, overlay and slider), replacing the empty
/// stand-in the battle used before.
void RegisterLoadingScreenScene(Engine& engine);

}  // namespace ts
