// The scene change from the menu to a battle, the way a player makes it: from the main
// menu, through the loading screen (its fades, the unloads, the level and the in-battle
// menu loaded beside it) until the battle is on screen with the hero spawned. Each
// change is timed whole in wall-clock time, every frame stepped at 1/60 s of game time
// as fast as the machine goes; the navigation mesh comes from its cache (a first,
// untimed change writes it). The arena build, the level's scene objects and the hero's
// spawn all run inside the timed frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/cli/cli_numbers.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "bench/bench.h"
#include "content/json_reader.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "profile/player_manager.h"
#include "screens/flow/game_scenes.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/new_main_menu.h"

namespace ts::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool RunUntil(Engine& engine, bool (*done)(), int maxFrames) {
  for (int i = 0; i < maxFrames && !done(); ++i) engine.Tick(kFrame);
  return done();
}

bool MenuReady() {
  return NewMainMenu::instance && BaseMainMenu::isDoneLoading && !LoadingScreenManager::IsLoading() &&
         Engine::Get().scenes().GetActiveScene().name == "MainMenu";
}
bool BattleReady() {
  return !LoadingScreenManager::IsLoading() && GameManager::instance && GameManager::instance->hero;
}

struct Change {
  double wallMs = 0;      // ClickBattle to the loading screen gone
  double levelMs = 0;     // the frames in which the level and the menu scenes were built
  double worstFrameMs = 0;
  int frames = 0;
};

// From the menu: the battle button of the pre-battle panel, then frames until the battle.
bool TimeChange(Engine& engine, int level, Change& out) {
  PlayerManager::instance->SetCurrentLevel(level);
  NewMainMenu::instance->OpenPreGame();
  engine.Tick(kFrame);
  const std::string scene = PlayerManager::instance->GetCurrentLevelInfo()->nameScene;
  const auto start = Clock::now();
  NewMainMenu::instance->ClickBattle();
  while (!BattleReady() && out.frames < 600) {
    const bool building = LoadingScreenManager::instance && LoadingScreenManager::instance->operation &&
                          !engine.scenes().GetSceneByName("InGameMenu").valid();
    const auto t0 = Clock::now();
    engine.Tick(kFrame);
    const double ms = Ms(Clock::now() - t0);
    out.worstFrameMs = std::max(out.worstFrameMs, ms);
    if (building) out.levelMs += ms;
    ++out.frames;
  }
  out.wallMs = Ms(Clock::now() - start);
  return BattleReady() && engine.scenes().GetActiveScene().name == scene;
}

}  // namespace

int BenchScenes(const BenchArgs& args) {
  int repeats = 5;
  OptionReader().Integer("--repeats", repeats, 1, 1000).Read(args.extra);
  const bool ownData = args.dataDir.empty();
  const std::filesystem::path data =
      ownData ? std::filesystem::temp_directory_path() / ("treadstorm-bench-scenes-" + std::to_string(::getpid()))
              : std::filesystem::path(args.dataDir);
  GameContent content;
  std::ostringstream err;
  if (!LoadGameContent(content, ContentDir(), err)) {
    std::cerr << err.str();
    return 1;
  }
  std::vector<Change> changes;
  int levelFirst = 1, levelLast = 1;
  bool cached = true;
  double bakeMs = 0;  // the first, uncached visits (the nav meshes baked and written)
  {
    Log::Sink quiet = Log::SetSink([](LogLevel level, std::string_view text) {
      if (level == LogLevel::Error) std::cerr << "[error] " << text << "\n";
    });
    Engine engine(EngineConfig{.seed = args.seed, .dataDir = data});
    RenderSystem& render = engine.AddSystem(std::make_unique<RenderSystem>());
    engine.AddSystem(std::make_unique<AudioSystem>(true));
    render.SetUiSource(&InstallUi(engine).ui);
    StartGame(engine, content);
    if (!RunUntil(engine, MenuReady, 1200)) {
      std::cerr << "bench scenes: the main menu never came\n";
      return 1;
    }
    levelLast = PlayerManager::instance->GetCountLevels();
    // Untimed first visits write the navigation caches of both arenas.
    for (int level : {levelFirst, levelLast}) {
      Change warm;
      if (!TimeChange(engine, level, warm)) {
        std::cerr << "bench scenes: level " << level << " did not start\n";
        return 1;
      }
      bakeMs = std::max(bakeMs, warm.wallMs);
      LoadingScreenManager::LoadScene("MainScene");
      if (!RunUntil(engine, MenuReady, 1200)) return 1;
    }
    const auto* nav = std::filesystem::exists(data / "navmesh") ? &data : nullptr;
    cached = nav && !std::filesystem::is_empty(data / "navmesh");
    for (int r = 0; r < repeats; ++r) {
      for (int level : {levelFirst, levelLast}) {
        Change c;
        if (!TimeChange(engine, level, c)) {
          std::cerr << "bench scenes: level " << level << " did not start\n";
          return 1;
        }
        changes.push_back(c);
        std::printf("menu -> level %d: %.1f ms over %d frames (scene builds %.1f ms, worst frame %.1f ms)\n", level,
                    c.wallMs, c.frames, c.levelMs, c.worstFrameMs);
        LoadingScreenManager::LoadScene("MainScene");
        if (!RunUntil(engine, MenuReady, 1200)) return 1;
      }
    }
    Log::SetSink(quiet);
  }
  if (ownData) std::filesystem::remove_all(data);
  auto worst = [&](double Change::*f) {
    double m = 0;
    for (const Change& c : changes) m = std::max(m, c.*f);
    return m;
  };
  double sum = 0;
  for (const Change& c : changes) sum += c.wallMs;
  std::printf("RESULT scenes load_ms=%.1f load_mean_ms=%.1f build_ms=%.1f worst_frame_ms=%.1f frames=%d changes=%zu nav_cached=%d uncached_load_ms=%.1f\n",
              worst(&Change::wallMs), changes.empty() ? 0.0 : sum / static_cast<double>(changes.size()),
              worst(&Change::levelMs), worst(&Change::worstFrameMs), changes.empty() ? 0 : changes.front().frames,
              changes.size(), cached ? 1 : 0, bakeMs);
  return 0;
}

}  // namespace ts::bench
