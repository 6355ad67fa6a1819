/*
 * Drives a real game frame by frame without a window, so that a test can wait for a screen and
 * then press its widgets. Starting registers the scenes on the current engine, and waiting ticks
 * that engine until a condition holds or the time is used up. The widget layer belongs to one
 * engine and is installed again with each new one.
 */
#include "tests/screens/support/game_fixture.h"

#include <iostream>
#include <memory>
#include <sstream>

#include "content/json_reader.h"
#include "platform/scene_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/new_main_menu.h"

namespace ts::testing {

const GameContent& GameFixture::Content() {
  // A failed load is reported to the test that first asks for the content; later tests get the
  // same object without a new report.
  static std::unique_ptr<GameContent> content = [] {
    auto c = std::make_unique<GameContent>();
    std::ostringstream err;
    if (!LoadGameContent(*c, ContentDir(), err)) ADD_FAILURE() << err.str();
    return c;
  }();
  return *content;
}

void GameFixture::NewGameEngine() {
  NewEngine();
  ui = &InstallUi(*engine).ui;
}

void GameFixture::Start() {
  if (!ui) NewGameEngine();
  StartGame(*engine, Content());
}

bool GameFixture::RunUntil(const std::function<bool()>& done, float seconds) {
  // Time is counted in frames at 60 a second, so the default 30 seconds allow 1800 ticks. The
  // condition is tested before each tick and once after the last.
  const int frames = static_cast<int>(seconds * 60);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    engine->Tick(kFrame);
  }
  return done();
}

bool GameFixture::StartToMenu() {
  Start();
  return RunUntil([] {
    return NewMainMenu::instance && BaseMainMenu::isDoneLoading && !LoadingScreenManager::IsLoading() &&
           Engine::Get().scenes().GetActiveScene().name == "MainMenu";
  });
}

std::string GameFixture::Press(const std::string& name) { return ui ? ui->Press(name) : "no widget layer"; }

std::string GameFixture::ActiveScene() const { return engine->scenes().GetActiveScene().name; }

std::vector<std::string> GameFixture::OpenScenes() const {
  std::vector<std::string> out;
  for (int i = 0; i < engine->scenes().sceneCount(); ++i) out.push_back(engine->scenes().GetSceneAt(i).name);
  return out;
}

}  // namespace ts::testing
