#pragma once
// A headless game from its splash, for the screen tests: the authored content, the
// widget layer (so widgets can be pressed by name) and helpers to run until the game
// reaches a screen.
#include <functional>
#include <string>

#include "platform/ui/ui_system.h"
#include "screens/flow/game_scenes.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {

class GameFixture : public EngineFixture {
 protected:
  /// The content is loaded once for the whole test program (it only reads files).
  static const GameContent& Content();

  void SetUp() override { NewGameEngine(); }

  /// A fresh engine with the widget layer; the game is not started.
  void NewGameEngine();
  /// Registers the scenes and loads the splash.
  void Start();
  /// Runs frames until `done` holds, at most `seconds` of game time; true when it held.
  bool RunUntil(const std::function<bool()>& done, float seconds = 30);
  /// Starts the game and runs until the main-menu page has faded in.
  bool StartToMenu();
  /// Presses the widget named `name` now; "" or what went wrong.
  std::string Press(const std::string& name);
  std::string ActiveScene() const;
  /// Names of the loaded scenes, in load order.
  std::vector<std::string> OpenScenes() const;

  UiSystem* ui = nullptr;
};

}  // namespace ts::testing
