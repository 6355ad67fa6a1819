#pragma once
// The first scene: it sets the frame rate, creates the long-lived profile objects and the
// battle templates once, and after 3 seconds hands over to the main scene through the
// loading screen.
#include <string>

#include "platform/engine.h"

namespace ts {

struct GameContent;

/// What the whole run shares across scene loads: the content the scenes are built from
/// and what the start-up has to tell the player. Long-lived (one per run).
class GameRoot : public Behaviour<GameRoot> {
 public:
  static inline EngineSlot<GameRoot> instance;
  const GameContent* content = nullptr;
  /// Shown once on the menu: what went wrong with the save files at start ("" nothing).
  std::string startupNotice;
  bool templatesBuilt = false;

  void Awake() override;
  void OnDestroy() override;
  /// The notice, once: later calls return "".
  std::string TakeStartupNotice();
};

class SplashScreen : public Behaviour<SplashScreen> {
 public:
  const GameContent* content = nullptr;
  float delay = 3;        // seconds before the main scene loads
  int frameRate = 60;

  void Awake() override;
  void Start() override;
  void LoadMainScene();
  static constexpr MethodEntry<SplashScreen> kMethods[] = {{"LoadMainScene", &SplashScreen::LoadMainScene}};
};

/// The profile objects and the battle templates, made once per run (a second call does
/// nothing). The save-file problems met while the profile loads become the start-up
/// notice.
GameRoot* CreateGameRoot(Engine& engine, const GameContent& content);

void RegisterSplashScene(Engine& engine, const GameContent& content);

}  // namespace ts
