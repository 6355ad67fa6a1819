#pragma once
// Bulk bot battles for balancing: a few `sim-worker` processes each fight one (level, tank,
// seed) after another, every battle on a private empty data folder so that no battle sees
// another's profile and the results do not depend on the order, the job count or which
// worker fought it. A worker that crashes fails only its battle and is started again.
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
  /// The worker's program and leading arguments; `--data-dir CACHE sim-worker --battle-dir
  /// DIR --max-seconds T [--tank-level L]` follow (CACHE: the run's shared navmesh cache). It reads `LEVEL TANK SEED` lines and
  /// answers each with the battle's RESULT line and `sim-worker done CODE`.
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

/// Runs every job, at most `jobs` at once, handing each result to `sink` as it finishes
/// with its place in the jobs' order (nothing is kept). A battle that crashes its worker
/// or fails is reported on `err` with its level, tank and seed, and the others go on.
/// SIGINT or SIGTERM stops the run: the workers are ended, the temporary folders removed,
/// and only the battles finished were handed over (`*stoppedBy` is the signal).
using SimResultSink = std::function<void(size_t index, SimResult&& result)>;
void RunSimJobs(const SimJobSource& jobs, const SimRunConfig& config, std::ostream& err, const SimResultSink& sink,
                int* stoppedBy = nullptr);
/// The same with the results collected, in the order of the jobs.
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

/// The same figures built up one result at a time, in any order: what it keeps grows with
/// the tanks x levels and the distinct battle times (in hundredths of a second, as the
/// CSV has them), never with the number of battles. `index` is the result's place in the
/// jobs' order; the stats come in that order.
class SimTotals {
 public:
  void Add(size_t index, const SimResult& result);
  std::vector<SimLevelStats> Stats() const;
  int64_t results() const { return results_; }
  int64_t failed() const { return failed_; }
  int64_t wins() const { return wins_; }

 private:
  struct Group {
    SimLevelStats stats;
    size_t firstIndex = 0;
    std::map<int64_t, int64_t> centiseconds;  // battle time -> battles
  };
  std::vector<Group> groups_;
  std::map<std::pair<std::string, int>, size_t> at_;
  int64_t results_ = 0, failed_ = 0, wins_ = 0;
};

inline constexpr const char* kSimCsvHeader =
    "level,tank,seed,outcome,game_seconds,kills,hero_health,hero_level,skills_used,hash,tank_level\n";
/// One row of sim.csv, with its line end.
std::string SimCsvRow(const SimResult& result);
std::string SimCsv(const std::vector<SimResult>& results);
/// `planned` above `battles`: a run stopped early, marked "partial".
std::string SimJson(const std::vector<SimLevelStats>& stats, int seeds, double wallSeconds, int battles, int64_t planned = -1);
/// Win rate (with intervals) and median battle time per level, one colour per tank, as
/// PNG bytes; axis labels when `fontFile` loads.
std::string SimChartPng(const std::vector<SimLevelStats>& stats, const std::string& fontFile);

}  // namespace ts
