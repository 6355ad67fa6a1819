#include <CLI/CLI.hpp>
#include <iostream>

#include "app/commands.h"
#include "bench/bench.h"

namespace ts {

int Main(int argc, char** argv) {
  CLI::App app{"Treadstorm: a top-down tank-arena action game"};
  app.set_version_flag("--version", "treadstorm 0.1.0");
  GlobalOptions opts;
  std::string dataDir;
  app.add_option("--data-dir", dataDir, "data folder (saves, preferences, caches)");
  app.add_option("--seed", opts.seed, "random seed");
  app.add_flag("--headless", opts.headless, "run without window and audio, print a summary");
  auto* secondsOpt = app.add_option("--seconds", "game seconds to run headless");
  auto* framesOpt = app.add_option("--frames", "frames to run headless");
  secondsOpt->excludes(framesOpt);
  std::string script;
  app.add_option("--script", script, "input script to play (FRAME VERB ARGS per line)");
  app.require_subcommand(0, 1);

  auto* content = app.add_subcommand("content", "authored content");
  content->require_subcommand(1);
  auto* contentCheck = content->add_subcommand("check", "validate all authored content");

  auto* bench = app.add_subcommand("bench", "run a named benchmark headless");
  std::string benchName;
  std::vector<std::string> benchExtra;
  bool benchList = false;
  bench->add_flag("--list", benchList, "list the benchmarks");
  bench->add_option("name", benchName, "benchmark name");
  bench->add_option("args", benchExtra, "options of the benchmark")->take_all();
  bench->allow_extras();
  bench->fallthrough();
  content->fallthrough();
  contentCheck->fallthrough();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (!dataDir.empty()) opts.dataDir = dataDir;
  if (secondsOpt->count()) opts.seconds = secondsOpt->as<float>();
  if (framesOpt->count()) {
    int f = framesOpt->as<int>();
    if (f < 0) {
      std::cerr << "--frames must be >= 0\n";
      return 2;
    }
    opts.frames = f;
  }
  if (!script.empty()) opts.script = script;

  if (*contentCheck) return RunContentCheck(std::cout, std::cerr);
  if (*bench) {
    if (benchList || benchName.empty()) {
      for (const auto& b : bench::AllBenchmarks()) std::cout << b.name << "  " << b.help << "\n";
      return benchName.empty() && !benchList ? 2 : 0;
    }
    bench::BenchArgs args{benchExtra, opts.seed, dataDir};
    for (auto& e : bench->remaining()) args.extra.push_back(e);
    return bench::RunBenchmark(benchName, args);
  }
  if (opts.headless) return RunHeadless(opts, std::cout, std::cerr);
  return RunPlay(opts, std::cout, std::cerr);
}

}  // namespace ts
