/*
 * Keeps the table of benchmarks and runs one by name. A lookup walks the table in order and hands
 * the arguments to the entry's own function, whose return value becomes the result. Entries can be
 * added or replaced at run time through the same shared table.
 */
#include <iostream>

#include "bench/bench.h"

namespace ts::bench {

namespace {
std::vector<BenchEntry>& Registry() {
  // Built on the first call, so code that adds an entry during static initialisation still finds
  // the built-in ones in place.
  static std::vector<BenchEntry> all = {
      {"core", "engine tick with 2,000 objects (update, sequence, repeating call each)", BenchCore},
      {"physics", "physics step (200 kinematic tanks, 10 dynamic bodies, 300 trigger projectiles), rays, overlaps",
       BenchPhysics},
      {"nav", "navmesh bake and cached load of a 100 x 100 arena, 200 agents chasing a target for 60 s", BenchNav},
      {"save", "save files of a 50-tank, 100-card profile: load and save times", BenchSave},
      {"ui", "widget draw list and pointer dispatch: 200 bars over tanks, a battle HUD, a 60-cell list", BenchUi},
      {"weapons", "300 live projectiles of mixed kinds, 40 hits and 5 blasts a second on 60 dummies (--frames N)",
       BenchWeapons},
      {"battle", "the reference wave: 200 enemies of four kinds, ~300 projectiles, the bot fighting on the 100 x 100 arena (--frames N; --mixed: every enemy kind and a general)",
       BenchBattle},
      {"scenes", "the scene change from the menu to a battle through the loading screen, nav mesh from its cache (--repeats N)",
       BenchScenes},
  };
  return all;
}
}  // namespace

const std::vector<BenchEntry>& AllBenchmarks() { return Registry(); }

void AddBenchmark(BenchEntry entry) {
  // Replacing in place keeps names unique and the entry's position in the listing unchanged.
  for (auto& b : Registry())
    if (b.name == entry.name) {
      b = std::move(entry);
      return;
    }
  Registry().push_back(std::move(entry));
}

int RunBenchmark(const std::string& name, const BenchArgs& args) {
  for (const auto& b : AllBenchmarks())
    if (b.name == name) return b.run(args);
  std::cerr << "unknown benchmark '" << name << "'; known:";
  for (const auto& b : AllBenchmarks()) std::cerr << " " << b.name;
  std::cerr << "\n";
  // No benchmark ran.
  return 2;
}

}  // namespace ts::bench
