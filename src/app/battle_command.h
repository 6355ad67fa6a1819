#pragma once
// `treadstorm battle --level N [--tank ID] [--pilot bot|idle] [--seed S] [--max-seconds T]`:
// one whole battle headless and as fast as the machine goes (no frame pacing, null
// renderer, null audio), from the first frame to the win, the hero's death or the time
// limit in game seconds. Its last line:
//   RESULT battle outcome=win|lose|timeout level=N tank=ID seed=S pilot=P game_seconds=G
//          wall_ms=W realtime_x=R waves=K/TOTAL kills=K damage=D hero_health=H hash=HEX
//          ... tank_level=L
// `--tank-level N|auto` fights with the hero's garage entry at level N (in memory only).
// Exit code 0 for any outcome; non-zero only for errors (bad flags, broken content).
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ts {

class Engine;

struct BattleOptions {
  std::optional<int> level;
  std::optional<std::string> tank;
  std::string pilot = "bot";
  float maxSeconds = 900;
  int fps = 60;  // frames per game second
  std::optional<std::string> tankLevel;  // "auto" or 1..maxLevel; unset: the garage entry's own
  /// The navmesh cache folder; empty: the data folder (a sim worker's battles share one).
  std::filesystem::path cacheDir;
  /// Called at the battle's end, before its engine (and all the battle's state) goes:
  /// for callers that look at more than the RESULT line.
  std::function<void(Engine&)> atEnd;
};

struct BattleCommand {
  CLI::App* cmd = nullptr;
  std::shared_ptr<BattleOptions> options;
  std::shared_ptr<int> levelValue;
  std::shared_ptr<std::string> tankValue;
  std::shared_ptr<std::string> tankLevelValue;
  CLI::Option* tankLevel = nullptr;
};
BattleCommand AddBattleCommand(CLI::App& app);
int RunBattleCommand(const BattleCommand& command, const GlobalOptions& opts);

int RunBattle(const GlobalOptions& opts, const BattleOptions& battle, std::ostream& out, std::ostream& err);

}  // namespace ts
