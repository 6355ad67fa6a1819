#pragma once
// Bulk bot battles for balancing: every (level, tank, seed) runs as its own `battle`
// worker process, a few at a time, each on a private empty data folder so that no battle
// sees another's profile and the results do not depend on the order or the job count.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

struct SimJob {
  int level = 1;
  std::string tank;
  unsigned seed = 1;
};

struct SimResult {
  SimJob job;
  bool ok = false;          // the worker ran and printed its RESULT line
  std::string failure;      // why not, when !ok
  std::string outcome;      // win, lose or timeout
  double gameSeconds = 0;
  int kills = 0;
  int heroHealth = 0;
  std::optional<int> heroLevel;  // only when the battle reports one
  std::optional<int> skills;     // skills used, likewise
  std::optional<int> tankLevel;  // the hero tank's garage level, likewise
  std::string hash;
  std::map<std::string, int> skillUses;  // uses per skill, when the battle reports them
};

struct SimRunConfig {
  /// The worker's program and leading arguments; the battle's own arguments follow.
  std::vector<std::string> worker;
  int jobs = 1;
  double maxSeconds = 900;
  /// Every worker's --tank-level; empty: none (the garage entry's own level).
  std::string tankLevel;
  /// Progress lines go here (nullptr: none); `progressInPlace` redraws one line.
  std::ostream* progress = nullptr;
  bool progressInPlace = false;
};

/// The jobs of a run, made one at a time as workers become free (a million seeds need no
/// list up front).
struct SimJobSource {
  size_t count = 0;
  /// The k-th job to start (0 <= k < count) and its place in the results' order.
  std::function<std::pair<size_t, SimJob>(size_t k)> at;
};
/// Every tank x level a..b x seed 1..seeds, in that order; started from the last level
/// down (a later level's battle lasts longer: started first, it does not run alone at the
/// end while the other workers stand idle).
SimJobSource SimJobGrid(std::vector<std::string> tanks, int firstLevel, int lastLevel, int64_t seeds);

/// Runs every job, at most `jobs` at once; results in the order of the jobs. A worker
/// that crashes or fails is reported on `err` with its level, tank and seed, and the
/// others go on. SIGINT or SIGTERM stops the run: the workers are ended, the temporary
/// folders removed, and the results are those finished (`*stoppedBy` is the signal).
std::vector<SimResult> RunSimJobs(const SimJobSource& jobs, const SimRunConfig& config, std::ostream& err, int* stoppedBy = nullptr);
std::vector<SimResult> RunSimJobs(const std::vector<SimJob>& jobs, const SimRunConfig& config, std::ostream& err);

/// Reads `key=value` words of a RESULT line; false when `line` is not a battle RESULT.
bool ParseBattleResult(std::string_view line, SimResult& r);

/// 95 % Wilson score interval of `wins` out of `n` (n > 0).
struct Interval {
  double low = 0, high = 0;
};
Interval WilsonInterval(int wins, int n);
double Median(std::vector<double> v);

/// "A-B" or "A", both from 1 to `count`, A <= B; nullopt with `error` otherwise.
std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text, int count, std::string* error);

/// Per tank and level, what a designer reads: battles, outcomes, win rate with its
/// interval and the median battle time.
struct SimLevelStats {
  std::string tank;
  int level = 0;
  int battles = 0, wins = 0, losses = 0, timeouts = 0, failed = 0;
  double winRate = 0;
  Interval interval;
  double medianSeconds = 0;
  /// The tank level of the level's battles (one per tank and level, "auto" or not).
  std::optional<int> tankLevel;
  /// Uses per skill over the level's battles.
  std::map<std::string, int> skillUses;
};
std::vector<SimLevelStats> Summarize(const std::vector<SimResult>& results);

std::string SimCsv(const std::vector<SimResult>& results);
/// `planned` above `battles`: a run stopped early, marked "partial".
std::string SimJson(const std::vector<SimLevelStats>& stats, int seeds, double wallSeconds, int battles, int64_t planned = -1);
/// Win rate (with intervals) and median battle time per level, one colour per tank, as
/// PNG bytes; axis labels when `fontFile` loads.
std::string SimChartPng(const std::vector<SimLevelStats>& stats, const std::string& fontFile);

}  // namespace ts
