#pragma once
// `treadstorm sim --levels A-B --seeds N [--tank ID ...] [--tank-level N|auto] [--jobs J] [--out DIR]`: bot
// battles of every level, tank and seed 1..N in parallel worker processes, written as
// DIR/sim.csv (one row per battle), DIR/sim.json (per tank and level: win rate with its
// 95 % interval, median time) and the chart DIR/sim.png.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"

namespace CLI {
class App;
}  // namespace CLI

namespace ts {

struct SimOptions {
  std::string levels;
  std::optional<int64_t> seeds;
  std::vector<std::string> tanks;  // default: the first tank of the catalogue
  std::optional<int64_t> jobs;     // default: one per core
  std::string out = "sim";
  std::optional<double> maxSeconds;
  std::optional<std::string> tankLevel;  // every worker's --tank-level ("auto" or N)
  /// The worker program; default this executable.
  std::vector<std::string> worker;
  bool progress = true;
};

struct SimCommand {
  CLI::App* cmd = nullptr;
  std::shared_ptr<SimOptions> options;
};
SimCommand AddSimCommand(CLI::App& app);
int RunSim(const GlobalOptions& opts, const SimOptions& sim, std::ostream& out, std::ostream& err);

}  // namespace ts
