#pragma once
// Named benchmarks behind `treadstorm bench NAME`. Each prints what it measures and ends
// with one line "RESULT NAME key=value ..." (times suffixed _ms or _us).
#include <functional>
#include <string>
#include <vector>

namespace ts::bench {

struct BenchArgs {
  std::vector<std::string> extra;  // options after the name, for the benchmark itself
  unsigned seed = 1;
  std::string dataDir;
};

using BenchFn = std::function<int(const BenchArgs&)>;

struct BenchEntry {
  std::string name;
  std::string help;
  BenchFn run;
};

/// Every benchmark, in the order they are listed by `treadstorm bench --list`.
const std::vector<BenchEntry>& AllBenchmarks();
/// Adds a benchmark defined above this library (the app's windowed demonstration), or
/// replaces the one of that name.
void AddBenchmark(BenchEntry entry);
/// Runs one by name; 2 (with a message) for an unknown name.
int RunBenchmark(const std::string& name, const BenchArgs& args);

int BenchCore(const BenchArgs& args);
int BenchPhysics(const BenchArgs& args);
int BenchNav(const BenchArgs& args);
int BenchSave(const BenchArgs& args);
int BenchUi(const BenchArgs& args);
int BenchWeapons(const BenchArgs& args);
int BenchBattle(const BenchArgs& args);
int BenchScenes(const BenchArgs& args);

}  // namespace ts::bench
