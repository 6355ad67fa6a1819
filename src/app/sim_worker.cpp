/*
 * Fights battles one after another in a single process, driven by lines of text. RunSimWorker
 * reads a job from its input, has ParseJob check it, runs the battle in a freshly emptied folder
 * and answers with a done line that carries the exit code. The process that feeds it relies on one
 * done line per input line.
 */
#include "app/sim_worker.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/battle_command.h"
#include "platform/cli/cli_numbers.h"
#include "platform/files.h"

namespace ts {

SimWorkerCommand AddSimWorkerCommand(CLI::App& app) {
  SimWorkerCommand c;
  // The parser keeps references to these fields, so they live on the heap behind a shared pointer
  // and stay in place when `c` is returned.
  c.options = std::make_shared<SimWorkerOptions>();
  SimWorkerOptions& o = *c.options;
  c.cmd = app.add_subcommand("sim-worker", "");
  c.cmd->group("");  // started by sim only
  AddTextOption(*c.cmd, "--battle-dir", o.battleDir, "the empty data folder each battle gets")->required();
  AddRealOption(*c.cmd, "--max-seconds", o.maxSeconds, 0, kMaxSeconds, "time limit per battle in game seconds");
  c.cmd->add_option("--tank-level", o.tankLevel, "every battle's hero tank level");
  // Options this subcommand does not know are passed up to the main command.
  c.cmd->fallthrough();
  return c;
}

namespace {

// One job line: LEVEL TANK SEED, plain decimal numbers as on the command line.
bool ParseJob(const std::string& line, int* level, std::string* tank, unsigned* seed, std::string* error) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.size() != 3) {
    *error = "expected LEVEL TANK SEED, found " + QuoteEscaped(line);
    return false;
  }
  auto l = ParseIntegerArg("level", words[0], 1, 100000, error);
  // The seed is read only after a good level, so `error` keeps the first problem.
  auto s = l ? ParseIntegerArg("seed", words[2], 0, kMaxSeed, error) : std::nullopt;
  if (!l || !s) return false;
  *level = static_cast<int>(*l);
  *tank = words[1];
  *seed = static_cast<unsigned>(*s);
  return true;
}

}  // namespace

int RunSimWorker(const GlobalOptions& opts, const SimWorkerOptions& w, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  // Every battle reads the arenas' navmesh from the cache the start-up check filled.
  const fs::path cacheDir = ResolveDataDir(opts.dataDir);
  const fs::path battleDir = w.battleDir;
  for (std::string line; std::getline(in, line);) {
    int level = 0;
    std::string tank, error;
    unsigned seed = 0;
    // 2 stands for an unreadable job line and 1 for a folder that cannot be made; otherwise it is
    // what RunBattle returns.
    int code = 2;
    if (!ParseJob(line, &level, &tank, &seed, &error)) {
      err << "sim-worker: " << error << "\n";
    } else {
      std::error_code ec;
      fs::remove_all(battleDir, ec);
      if (fs::create_directories(battleDir, ec); ec) {
        err << "sim-worker: cannot make " << battleDir.string() << ": " << ec.message() << "\n";
        code = 1;
      } else {
        // As `treadstorm --data-dir DIR --seed S battle --level L --tank T ...` runs it.
        GlobalOptions g;
        g.dataDir = battleDir.string();
        g.seed = seed;
        BattleOptions b;
        b.level = level;
        b.tank = tank;
        b.maxSeconds = w.maxSeconds;
        b.tankLevel = w.tankLevel;
        b.cacheDir = cacheDir;
        code = RunBattle(g, b, out, err);
      }
      fs::remove_all(battleDir, ec);
    }
    // Sent even for a bad line, and flushed at once: the reader waits for it before it sends the
    // next job.
    out << kSimWorkerDone << code << "\n" << std::flush;
    err << std::flush;
  }
  return 0;
}

}  // namespace ts
