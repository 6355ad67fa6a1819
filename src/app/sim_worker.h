#pragma once
// `treadstorm --data-dir CACHE sim-worker --battle-dir DIR --max-seconds T [--tank-level L]`:
// one of `sim`'s worker processes. It starts once (one content check, the arenas' navmesh
// bakes read from or written to CACHE's navmesh cache) and then fights one battle for each
// job line on its standard input, `LEVEL TANK SEED`, each on the empty data folder DIR
// (made afresh for every battle and removed after it), so that a battle sees nothing of the
// ones before it. After each battle it writes the battle's RESULT line (when there is one)
// and then `sim-worker done CODE`, CODE being the exit code a `battle` process would have
// given. End of input ends it (exit 0); a bad job line is answered with
// `sim-worker done 2` and a message on the standard error.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"

namespace CLI {
class App;
}  // namespace CLI

namespace ts {

struct SimWorkerOptions {
  std::string battleDir;
  float maxSeconds = 900;
  std::optional<std::string> tankLevel;
};

struct SimWorkerCommand {
  CLI::App* cmd = nullptr;
  std::shared_ptr<SimWorkerOptions> options;
};
/// Not listed in the help: only `sim` starts it.
SimWorkerCommand AddSimWorkerCommand(CLI::App& app);

/// The word ending the answer to each job.
inline constexpr const char* kSimWorkerDone = "sim-worker done ";

int RunSimWorker(const GlobalOptions& opts, const SimWorkerOptions& worker, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace ts
