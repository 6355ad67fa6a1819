#include <CLI/CLI.hpp>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include "app/battle_command.h"
#include "app/commands.h"
#include "app/demo_run.h"
#include "app/game_command.h"
#include "app/play_level.h"
#include "app/recording.h"
#include "app/sim_command.h"
#include "app/sim_worker.h"
#include "bench/bench.h"
#include "content/content_check.h"
#include "content/json_reader.h"
#include "platform/cli/cli_numbers.h"
#include "platform/files.h"

namespace ts {

int Main(int argc, char** argv) {
  RegisterAppBenchmarks();
  CLI::App app{"Treadstorm: a top-down tank-arena action game"};
  app.set_version_flag("--version", "treadstorm 0.1.0");
  GlobalOptions opts;
  std::string dataDir;
  AddTextOption(app, "--data-dir", dataDir, "data folder (saves, preferences, caches)");
  std::optional<int64_t> seed, frames;
  std::optional<double> seconds;
  AddIntegerOption(app, "--seed", seed, 0, kMaxSeed, "random seed");
  app.add_flag("--headless", opts.headless, "run without window and audio, print a summary");
  auto* secondsOpt = AddRealOption(app, "--seconds", seconds, 0, kMaxSeconds, "game seconds to run headless");
  auto* framesOpt = AddIntegerOption(app, "--frames", frames, 0, kMaxFrames, "frames to run headless");
  secondsOpt->excludes(framesOpt);
  std::string script;
  AddTextOption(app, "--script", script, "input script to play (FRAME VERB ARGS per line)");
  std::string record;
  AddTextOption(app, "--record", record, "write the run as a recording that `replay` plays back exactly");
  // The plain game's own options (the subcommands have theirs).
  std::string gamePilot;
  auto* gamePilotOpt = app.add_option("--pilot", gamePilot, "who plays the game: bot (the whole loop by itself) or idle (nobody: only the keys and --script act, the hero does not fire by itself)");
  GameOptions gameOpts;
  app.add_flag("!--no-sound", gameOpts.sound, "no audio");
  app.add_flag("!--no-vsync", gameOpts.window.vsync, "do not wait for the display's refresh");
  AddIntegerOption(app, "--width", gameOpts.window.width, 320, 8192, "window width in points");
  AddIntegerOption(app, "--height", gameOpts.window.height, 240, 8192, "window height in points");
  app.require_subcommand(0, 1);

  auto* content = app.add_subcommand("content", "authored content");
  content->require_subcommand(1);
  auto* contentCheck = content->add_subcommand("check", "validate all authored content");

  auto* save = app.add_subcommand("save", "the player profile as JSON");
  save->require_subcommand(1);
  auto* saveShow = save->add_subcommand("show", "print the three save files as one JSON object");
  auto* saveWrite = save->add_subcommand("write", "write the save files from a JSON object on standard input");
  for (auto* c : {save, saveShow, saveWrite}) c->fallthrough();
  auto* demo = app.add_subcommand("demo", "the visual demonstration (window; headless without a display)");
  DemoOptions demoOpts;
  std::optional<int64_t> tanks, trails, maxFps;
  AddIntegerOption(*demo, "--tanks", tanks, 0, 5000, "tanks driving");
  AddIntegerOption(*demo, "--trails", trails, 0, 20000, "shells with trails in flight on average");
  demo->add_flag("--fullscreen", demoOpts.window.fullscreen, "start fullscreen (F11 toggles)");
  demo->add_flag("!--no-vsync", demoOpts.window.vsync, "do not wait for the display's refresh");
  AddIntegerOption(*demo, "--max-fps", maxFps, 0, 1000, "frame-rate cap, 0 for none");
  demo->add_option("--controller-mappings", demoOpts.window.controllerMappings, "SDL game controller mapping file");
  demo->add_flag("!--no-sound", demoOpts.show.sound, "no audio");
  demo->fallthrough();

  PlayCommand play = AddPlayCommand(app);
  BattleCommand battle = AddBattleCommand(app);
  SimCommand sim = AddSimCommand(app);
  SimWorkerCommand simWorker = AddSimWorkerCommand(app);
  ReplayOptions replayOpts;
  auto* replay = app.add_subcommand("replay", "play a recording back: replay FILE [--headless]");
  replay->add_option("file", replayOpts.file, "the recording")->required();
  replay->add_flag("--headless", replayOpts.headless, "no window, as fast as the machine goes");
  replay->fallthrough();

  auto* bench = app.add_subcommand("bench", "run a named benchmark headless: bench NAME [options]");
  bool benchList = false;
  bench->add_flag("--list", benchList, "list the benchmarks");
  bench->prefix_command();  // NAME and everything after it belong to the benchmark
  content->fallthrough();
  contentCheck->fallthrough();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (!dataDir.empty()) opts.dataDir = dataDir;
  if (seed) opts.seed = static_cast<unsigned>(*seed);
  if (seconds) opts.seconds = static_cast<float>(*seconds);
  if (frames) opts.frames = static_cast<int>(*frames);
  if (tanks) demoOpts.show.tanks = static_cast<int>(*tanks);
  if (trails) demoOpts.show.trails = static_cast<int>(*trails);
  if (maxFps) demoOpts.window.maxFps = static_cast<int>(*maxFps);
  if (!script.empty()) opts.script = script;
  if (!record.empty()) opts.record = record;
  const bool plainGame = app.get_subcommands().empty();
  // Each session of the game fights its own battles; --seed repeats one (a recording
  // keeps the seed it ran with, so its replay is the same).
  if (plainGame && !seed) {
    std::random_device device;
    const uint64_t mixed = (uint64_t{device()} << 16) ^ static_cast<uint64_t>(std::time(nullptr));
    opts.seed = static_cast<unsigned>(1 + mixed % static_cast<uint64_t>(kMaxSeed));
  }
  if (opts.record && !*play.cmd && !*battle.cmd && !plainGame) {
    std::cerr << "--record: only the game, play and battle runs can be recorded\n";
    return 2;
  }

  // Every run of the game loads and checks all content first, and refuses to start on
  // the first problem. `content check` reports on its own; the save commands do not
  // read content.
  if (!*contentCheck && !*save && !(*bench && (benchList || bench->remaining().empty()))) {
    std::ostringstream quiet;
    // The arenas' bakes come from the navmesh cache the battles use (checked against the
    // geometry's and settings' key and a checksum, baked again when it does not match). A
    // run refused later (bad arguments, broken content) writes nothing: the check adds its
    // bakes only to a data folder already in use, or to a sim worker's shared cache.
    const fs::path cacheDir = ResolveDataDir(opts.dataDir);
    std::error_code used;
    const bool writeCache = *simWorker.cmd || (fs::is_directory(cacheDir, used) && !fs::is_empty(cacheDir, used) && !used);
    if (AllContentChecks(cacheDir, writeCache).RunAll(ContentDir(), quiet, std::cerr) != 0) return 1;
  }

  // One process at a time writes a data folder's profile: the game, play, battle and
  // save write take its lock and a second one stops; save show reads beside a holder
  // without writing anything.
  DataDirLock lock;
  const bool writesProfile = plainGame || *play.cmd || *battle.cmd || *saveWrite;
  const fs::path lockDir = ResolveDataDir(opts.dataDir);
  std::error_code dirError;
  if (writesProfile || (*saveShow && fs::is_directory(lockDir, dirError))) {
    const fs::path& dir = lockDir;
    std::string what = "treadstorm";
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
      sub = sub->get_subcommands().front();
      what += " " + sub->get_name();
    }
    std::string message;
    DataDirLock::Result got = lock.Acquire(dir, what, &message);
    if (got == DataDirLock::Result::Busy) {
      if (!writesProfile) {
        opts.readOnlyProfile = true;
      } else {
        std::cerr << message << ": one game at a time can use a data folder (close it, or give another --data-dir)\n";
        return 2;
      }
    } else if (got == DataDirLock::Result::Error) {
      // A folder where not even the lock file can be made cannot take the saves either:
      // the run says so when it saves.
      std::cerr << "warning: " << message << "\n";
    }
  }

  if (*demo) return RunDemo(opts, demoOpts, std::cout, std::cerr);
  if (*play.cmd) return RunPlayCommand(play, opts);
  if (*battle.cmd) return RunBattleCommand(battle, opts);
  if (*sim.cmd) return RunSim(opts, *sim.options, std::cout, std::cerr);
  if (*simWorker.cmd) return RunSimWorker(opts, *simWorker.options, std::cin, std::cout, std::cerr);
  if (*replay) {
    replayOpts.headless = replayOpts.headless || opts.headless;
    return RunReplay(opts, replayOpts, std::cout, std::cerr);
  }
  if (*contentCheck) return RunContentCheck(std::cout, std::cerr);
  if (*saveShow) return RunSaveShow(opts, std::cout, std::cerr);
  if (*saveWrite) return RunSaveWrite(opts, std::cin, std::cout, std::cerr);
  if (*bench) {
    std::vector<std::string> rest = bench->remaining();
    if (benchList || rest.empty()) {
      for (const auto& b : bench::AllBenchmarks()) std::cout << b.name << "  " << b.help << "\n";
      return rest.empty() && !benchList ? 2 : 0;
    }
    bench::BenchArgs args{{}, opts.seed, dataDir};
    try {
      for (size_t i = 1; i < rest.size(); ++i) {
        // The common options may also follow the name.
        if (rest[i] == "--seed") args.seed = static_cast<unsigned>(IntegerArgAt(rest, i++, 0, kMaxSeed));
        else if (rest[i] == "--data-dir") {
          if (i + 1 >= rest.size() || rest[i + 1].empty())
            throw CLI::ValidationError("--data-dir: expected a folder, found " + QuoteEscaped(i + 1 < rest.size() ? rest[i + 1] : ""));
          args.dataDir = rest[++i];
        }
        else args.extra.push_back(rest[i]);
      }
      return bench::RunBenchmark(rest[0], args);
    } catch (const CLI::ValidationError& e) {
      std::cerr << "bench " << rest[0] << ": " << e.what() << "\n";
      return 2;
    }
  }
  if (gamePilotOpt->count()) {
    gameOpts.pilot = ParseGamePilot(gamePilot, std::cerr);
    if (!gameOpts.pilot) return 2;
  }
  return RunGame(opts, gameOpts, std::cout, std::cerr);
}

}  // namespace ts
