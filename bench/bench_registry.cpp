#include <iostream>

#include "bench/bench.h"

namespace ts::bench {

const std::vector<BenchEntry>& AllBenchmarks() {
  static const std::vector<BenchEntry> all = {
      {"core", "engine tick with 2,000 objects (update, sequence, repeating call each)", BenchCore},
      {"ui", "widget draw list and pointer dispatch: 200 bars over tanks, a battle HUD, a 60-cell list", BenchUi},
  };
  return all;
}

int RunBenchmark(const std::string& name, const BenchArgs& args) {
  for (const auto& b : AllBenchmarks())
    if (b.name == name) return b.run(args);
  std::cerr << "unknown benchmark '" << name << "'; known:";
  for (const auto& b : AllBenchmarks()) std::cerr << " " << b.name;
  std::cerr << "\n";
  return 2;
}

}  // namespace ts::bench
