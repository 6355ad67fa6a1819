/*
 * Spreads battles over a pool of child processes and turns their text answers into figures. The
 * callback form of RunSimJobs does the work: a single-threaded poll loop writes one job line to
 * each idle worker, splits the output into lines, and hands each finished result to the sink. The
 * two forms that return a vector wrap it and differ in where the jobs come from. SimTotals groups
 * results by tank and level, Summarize feeds it from a finished list, and SimCsv and SimJson print
 * the outcome. A run changes process-wide signal handling until it returns, so two runs must not
 * overlap.
 */
#include "app/sim_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "app/sim_worker.h"
#include "platform/files.h"

extern char** environ;

namespace ts {

namespace {

// The last line that starts with `prefix`, or with an empty prefix the last line that is not
// empty; an empty string when none matches.
std::string LastLine(const std::string& text, std::string_view prefix) {
  std::string found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (prefix.empty() ? !line.empty() : line.rfind(prefix, 0) == 0) found = line;
  return found;
}

std::string Describe(const SimJob& j) {
  return "level " + std::to_string(j.level) + " tank " + j.tank + " seed " + std::to_string(j.seed);
}

std::string LastLineOf(const fs::path& file) {
  // The end of the file is enough for its last line.
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size == 0) return {};
  std::string text = ReadFile(file).value_or("");
  // Only the last 4096 bytes are searched, so a longer final line comes back as its tail.
  if (text.size() > 4096) text.erase(0, text.size() - 4096);
  return LastLine(text, "");
}

// One worker process: its job lines go in through `in`, its answers come out of `out`,
// its standard error goes to `errFile` (emptied as each job starts).
struct Worker {
  // -1 means no process: the run loop then starts one in this slot before it gives it a job. A
  // failed Spawn leaves it at -1.
  pid_t pid = -1;
  int in = -1, out = -1;
  fs::path dir, errFile;
  // `buffer` holds output that has no line end yet; `resultLine` is the latest RESULT line, kept
  // until the done line says how the battle ended.
  std::string buffer, resultLine;
  // True from the moment a job is assigned until its result is delivered. It decides whether the
  // end of a worker costs a battle.
  bool busy = false;
  size_t index = 0;
  SimResult result;
};

// Setting the descriptor to -1 makes a second call do nothing. Without it, a repeated close could
// hit an unrelated file that has since been given the same number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Starts a worker in `w.dir`; false with `error`.
bool Spawn(const SimRunConfig& c, Worker& w, const fs::path& cache, std::string* error) {
  // `c.worker` must hold at least the program: its first element becomes argv[0], and posix_spawn
  // takes it as a path, without a search of PATH.
  std::vector<std::string> args = c.worker;
  std::ostringstream max;
  max << c.maxSeconds;
  for (std::string a : {std::string("--data-dir"), cache.string(), std::string("sim-worker"), std::string("--battle-dir"), (w.dir / "data").string(),
                        std::string("--max-seconds"), max.str()})
    args.push_back(std::move(a));
  if (!c.tankLevel.empty()) {
    args.push_back("--tank-level");
    args.push_back(c.tankLevel);
  }
  // argv points into the strings of `args`, so `args` must not change from here until posix_spawn
  // has returned.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The -1 values let the failure path close just the ends that were opened. O_CLOEXEC keeps these
  // ends out of workers started later; a copy of a write end held there would keep this worker
  // from seeing the end of its input.
  int toWorker[2] = {-1, -1}, fromWorker[2] = {-1, -1};
  if (pipe2(toWorker, O_CLOEXEC) != 0 || pipe2(fromWorker, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int fd : {toWorker[0], toWorker[1], fromWorker[0], fromWorker[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  w.errFile = w.dir / "err";
  const std::string errFile = w.errFile.string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 clears close-on-exec on the copies, so the worker keeps descriptors 0 and 1 while the
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&fa, toWorker[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromWorker[1], 1);
  // O_APPEND matters because the run loop cuts this file to zero while the worker has it open.
  // Each write then goes to the new end, not to the old offset behind a gap of zero bytes.
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop the worker's ends. While it held the write end of the output pipe, read
  // would never report the end of a dead worker's output.
  close(toWorker[0]);
  close(fromWorker[1]);
  // posix_spawn returns the error number itself, so the message uses `rc` and not errno.
  if (rc != 0) {
    close(toWorker[1]);
    close(fromWorker[0]);
    *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  w.pid = pid;
  w.in = toWorker[1];
  w.out = fromWorker[0];
  w.buffer.clear();
  w.busy = false;
  return true;
}

// Why a worker that ended took its battle with it.
std::string Ended(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return "worker crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
  }
  if (WIFEXITED(status)) return "worker exited with code " + std::to_string(WEXITSTATUS(status));
  return "worker ended";
}

// A pipe may take only part of the text, so the loop goes on from `done`, and an interrupted write
// is tried again. A closed reader gives false only because RunSimJobs ignores SIGPIPE; otherwise
// the signal would end the process.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Whole seconds, never below zero: 12.6 gives "13 s" and -3 gives "0 s".
std::string Seconds(double s) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(0) << std::max(0.0, s) << " s";
  return o.str();
}

}  // namespace

// The words may come in any order, and a repeated key keeps its last value. On false `r` may
// already be partly filled. `job`, `ok` and `failure` are left for the caller to set.
bool ParseBattleResult(std::string_view line, SimResult& r) {
  if (line.rfind("RESULT battle ", 0) != 0) return false;
  std::map<std::string, std::string> kv;
  std::istringstream in{std::string(line)};
  std::string word;
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq != std::string::npos) kv[word.substr(0, eq)] = word.substr(eq + 1);
  }
  auto integer = [&](const char* key) -> std::optional<int> {
    auto it = kv.find(key);
    if (it == kv.end()) return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    // The whole value must be a number: "12x" counts as absent. That rejects the line for `kills`
    // and `hero_health`, and leaves the optional fields empty.
    if (ec != std::errc() || p != it->second.data() + it->second.size()) return std::nullopt;
    return v;
  };
  if (!kv.count("outcome") || !kv.count("game_seconds") || !integer("kills") || !integer("hero_health")) return false;
  r.outcome = kv["outcome"];
  if (r.outcome != "win" && r.outcome != "lose" && r.outcome != "timeout") return false;
  char* end = nullptr;
  r.gameSeconds = std::strtod(kv["game_seconds"].c_str(), &end);
  // Trailing text after the number is refused, and so are "inf" and "nan", which strtod accepts
  // but the later rounding to hundredths cannot use.
  if (!end || *end || !std::isfinite(r.gameSeconds)) return false;
  r.kills = *integer("kills");
  r.heroHealth = *integer("hero_health");
  r.heroLevel = integer("hero_level");
  r.skills = integer("skills");
  r.tankLevel = integer("tank_level");
  r.hash = kv.count("hash") ? kv["hash"] : "";
  r.skillUses.clear();
  if (auto it = kv.find("skill_uses"); it != kv.end() && it->second != "none") {
    std::istringstream list(it->second);
    for (std::string item; std::getline(list, item, ',');) {
      // The last colon splits name from count, so "a:b:4" is 4 uses of "a:b". A malformed item is
      // skipped without failing the line, and a repeated name adds up.
      size_t colon = item.rfind(':');
      int n = 0;
      if (colon == std::string::npos) continue;
      auto [p, ec] = std::from_chars(item.data() + colon + 1, item.data() + item.size(), n);
      if (ec == std::errc() && p == item.data() + item.size() && colon > 0) r.skillUses[item.substr(0, colon)] += n;
    }
  }
  return true;
}

// Two numberings meet here: `k` is the starting order, the returned index the place in the
// results. With tanks A and B, levels 1 to 3 and 2 seeds, perLevel is 4 and count 12. For k = 5,
// levelFromTop is 1 and rest is 1, which gives level 2, tank A, seed 2 and index 0 + 1 * 2 + 1 =
// 3.
SimJobSource SimJobGrid(std::vector<std::string> tanks, int firstLevel, int lastLevel, int64_t seeds) {
  const size_t levels = static_cast<size_t>(std::max(0, lastLevel - firstLevel + 1));
  const size_t perLevel = tanks.size() * static_cast<size_t>(std::max<int64_t>(0, seeds));
  SimJobSource src;
  src.count = levels * perLevel;
  // With no tanks or no seeds `perLevel` is 0 and the division below would fail, but `count` is
  // then 0 too and leaves no valid `k`.
  src.at = [tanks = std::move(tanks), firstLevel, lastLevel, seeds, levels, perLevel](size_t k) {
    // k-th started: levels from the last down, then tanks, then seeds.
    const size_t levelFromTop = k / perLevel, rest = k % perLevel;
    const size_t tank = rest / static_cast<size_t>(seeds), seed = rest % static_cast<size_t>(seeds);
    const int level = lastLevel - static_cast<int>(levelFromTop);
    const size_t index = tank * levels * static_cast<size_t>(seeds) + static_cast<size_t>(level - firstLevel) * static_cast<size_t>(seeds) + seed;
    return std::make_pair(index, SimJob{level, tanks[tank], static_cast<unsigned>(seed + 1)});
  };
  return src;
}

namespace {

// A handler may do little more than set a flag of this type, so the run loop does the actual
// stopping when it next looks.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int sig) { gStopSignal = sig; }

// SIGINT and SIGTERM end a run cleanly while it lives: no SA_RESTART, so the wait for a
// worker returns and the loop sees the flag.
class StopSignals {
 public:
  StopSignals() {
    // The flag outlives a run; without this reset, a signal that stopped an earlier run would stop
    // the next one at once.
    gStopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  // Puts back the handlers found at the start, so that after the run the signals act as they did
  // before.
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};

}  // namespace

// Starts the highest levels first while keeping the given order within a level. Levels 1, 3, 2
// start as indexes 1, 2, 0. The lambda refers to local data, which is fine because the call
// returns only when the run is over.
std::vector<SimResult> RunSimJobs(const std::vector<SimJob>& jobs, const SimRunConfig& c, std::ostream& err) {
  std::vector<size_t> order(jobs.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&jobs](size_t a, size_t b) { return jobs[a].level > jobs[b].level; });
  SimJobSource src{jobs.size(), [&](size_t k) { return std::make_pair(order[k], jobs[order[k]]); }};
  return RunSimJobs(src, c, err);
}

// Results arrive in finishing order and are sorted by job index. After a stop the list has no
// gaps, so a position need not equal a job index: if only jobs 4, 0 and 2 finished, the vector
// holds 0, 2, 4. Use each result's `job` to tell which it is.
std::vector<SimResult> RunSimJobs(const SimJobSource& jobs, const SimRunConfig& c, std::ostream& err, int* stoppedBy) {
  std::vector<std::pair<size_t, SimResult>> finished;
  RunSimJobs(jobs, c, err, [&finished](size_t index, SimResult&& r) { finished.emplace_back(index, std::move(r)); }, stoppedBy);
  std::sort(finished.begin(), finished.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SimResult> out;
  out.reserve(finished.size());
  for (auto& f : finished) out.push_back(std::move(f.second));
  return out;
}

void RunSimJobs(const SimJobSource& jobs, const SimRunConfig& c, std::ostream& err, const SimResultSink& sink,
                int* stoppedBy) {
  if (stoppedBy) *stoppedBy = 0;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  std::string templ = (base / "treadstorm-sim-XXXXXX").string();
  // mkdtemp replaces the X's in `templ` with the name it made. If that fails, every job is still
  // handed over as failed, so the caller gets a result for each one.
  if (ec || !mkdtemp(templ.data())) {
    for (size_t k = 0; k < jobs.count; ++k) {
      auto [index, job] = jobs.at(k);
      SimResult r;
      r.job = job;
      r.failure = "no temporary folder for the workers";
      sink(index, std::move(r));
    }
    err << "sim: cannot make a temporary folder under " << base.string() << "\n";
    return;
  }
  const fs::path work = templ;
  // The workers' navmesh cache, shared: each arena is baked once per run.
  fs::create_directories(work / "cache", ec);
  // Declared before the workers start and destroyed after the cleanup at the end, so another
  // Ctrl-C during cleanup only sets the flag and does not leave the folder behind.
  StopSignals signals;
  // A worker that died must not end the run through a write to its pipe.
  struct sigaction ignore {}, oldPipe {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &oldPipe);

  const size_t total = jobs.count;
  // No more workers than jobs, and at least one slot: 8 wanted for 3 jobs gives 3. A `jobs`
  // setting of zero or less counts as 1.
  const size_t slots = std::min<size_t>(static_cast<size_t>(std::max(1, c.jobs)), std::max<size_t>(1, total));
  std::vector<Worker> workers(slots);
  // `next` is the next job to start, `done` counts results delivered, failed ones included, and
  // `spawned` numbers the worker folders.
  size_t next = 0, done = 0, spawned = 0;
  const auto start = std::chrono::steady_clock::now();
  // The time left assumes the average rate so far: 40 of 100 battles in 20 s is 2 per second, so
  // 60 more need about 30 s. With nothing done yet the rate is 0 and the estimate is printed as 0
  // s.
  auto report = [&](bool last) {
    if (!c.progress) return;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = wall > 0 ? done / wall : 0;
    std::ostringstream line;
    line << "sim: " << done << "/" << total << " battles, " << std::fixed << std::setprecision(2) << rate
         << " battles/s, " << (last ? "done in " + Seconds(wall) : "about " + Seconds(rate > 0 ? (total - done) / rate : 0) + " left");
    if (c.progressInPlace) *c.progress << "\r" << line.str() << "\x1b[K" << (last ? "\n" : "") << std::flush;
    else *c.progress << line.str() << "\n" << std::flush;
  };
  size_t lastReported = 0;
  // The single way out for results in the main loop. `job` is set here because a parsed line does
  // not carry it. On failure the redrawn progress line is wiped first, so that the message does
  // not run into it.
  auto deliver = [&](SimJob job, size_t index, SimResult&& r) {
    r.job = job;
    if (!r.ok) {
      if (c.progressInPlace && c.progress) *c.progress << "\r\x1b[K";
      err << "sim: " << Describe(job) << ": " << r.failure << "; the other battles go on\n";
    }
    sink(index, std::move(r));
    ++done;
    // Every battle on a terminal; otherwise about twenty lines per run.
    if (done < total && (c.progressInPlace || (done - lastReported) * 20 >= total)) {
      lastReported = done;
      report(false);
    }
  };
  // Ends a worker's process and its folder; `status` gets how it ended.
  auto reap = [&](Worker& w, bool terminate) {
    CloseFd(w.in);
    CloseFd(w.out);
    int status = 0;
    if (w.pid > 0) {
      if (terminate) kill(w.pid, SIGTERM);
      while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    w.pid = -1;
    fs::remove_all(w.dir, ec);
    return status;
  };
  // The worker died: its battle under way failed; a new worker takes the next job.
  auto lost = [&](Worker& w) {
    const int status = reap(w, false);
    // An idle worker that ends costs no battle. Its slot now has pid -1, so a new process starts
    // there if jobs remain.
    if (!w.busy) return;
    w.busy = false;
    SimResult r;
    r.failure = Ended(status);
    if (const std::string last = LastLineOf(w.errFile); !last.empty()) r.failure += ": " + last;
    deliver(w.result.job, w.index, std::move(r));
  };
  // A whole line of a worker's answer.
  auto answer = [&](Worker& w, const std::string& line) {
    if (line.rfind("RESULT battle ", 0) == 0) {
      w.resultLine = line;
      return;
    }
    if (line.rfind(kSimWorkerDone, 0) != 0 || !w.busy) return;
    const std::string code = line.substr(std::strlen(kSimWorkerDone));
    SimResult r;
    // The exit code comes first: a RESULT line counts only when the battle also ended with code 0.
    if (code != "0") {
      r.failure = "the battle ended with exit code " + code;
      if (const std::string last = LastLineOf(w.errFile); !last.empty()) r.failure += ": " + last;
    } else if (!ParseBattleResult(w.resultLine, r)) {
      r.failure = "worker printed no RESULT line";
    } else {
      r.ok = true;
    }
    w.busy = false;
    deliver(w.result.job, w.index, std::move(r));
  };

  while (done < total && !gStopSignal) {
    // Idle workers (started as needed, again after a crash) take the next jobs.
    for (size_t k = 0; k < workers.size() && next < total && !gStopSignal; ++k) {
      Worker& w = workers[k];
      if (w.busy) continue;
      auto [index, job] = jobs.at(next);
      if (w.pid < 0) {
        // The running number, not the slot, names the folder, so a replacement worker never shares
        // a name with the one before it.
        w.dir = work / ("w" + std::to_string(spawned++));
        std::string error;
        fs::create_directories(w.dir, ec);
        if (ec || !Spawn(c, w, work / "cache", &error)) {
          // A failed start uses up its job. Without this step the same job would be tried forever;
          // as it is, each failure raises `done` and the loop comes to an end even if no worker
          // ever starts.
          ++next;
          SimResult r;
          r.failure = ec ? "cannot make " + w.dir.string() : error;
          fs::remove_all(w.dir, ec);
          deliver(job, index, std::move(r));
          continue;
        }
      }
      ++next;
      // Set before the job is written, so that a worker which dies at any point from here on is
      // charged with this battle.
      w.busy = true;
      w.index = index;
      w.result = SimResult{};
      w.result.job = job;
      // Drops the previous battle's line, which would otherwise pass as this one's if the worker
      // printed none.
      w.resultLine.clear();
      fs::resize_file(w.errFile, 0, ec);
      // A worker gone before it read its job shows as the end of its output below.
      WriteAll(w.in, std::to_string(job.level) + " " + job.tank + " " + std::to_string(job.seed) + "\n");
    }
    // `fds` and `of` run in parallel, so fds[i] belongs to *of[i]. Idle workers are watched too,
    // which is how their end is noticed. The pointers hold because `workers` is never resized.
    std::vector<pollfd> fds;
    std::vector<Worker*> of;
    for (Worker& w : workers)
      if (w.pid > 0) {
        fds.push_back({w.out, POLLIN, 0});
        of.push_back(&w);
      }
    // Happens when every start in this round failed; those jobs are already delivered, so the loop
    // goes on to the next ones.
    if (fds.empty()) continue;
    // A short timeout: a signal that comes just before the wait is seen soon all the same.
    int n = poll(fds.data(), fds.size(), 250);
    if (n < 0 && errno != EINTR) break;
    for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up as well: answers still in the pipe are read first,
      // and only then does read return 0 for the end.
      if (!fds[i].revents) continue;
      Worker& w = *of[i];
      char buf[4096];
      ssize_t got = read(w.out, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        lost(w);
        continue;
      }
      w.buffer.append(buf, static_cast<size_t>(got));
      // One read may bring several lines or only part of one. "RESULT ba" stays in the buffer
      // until the rest and its line end arrive, and whole lines are answered in order.
      for (size_t eol; (eol = w.buffer.find('\n')) != std::string::npos;) {
        const std::string line = w.buffer.substr(0, eol);
        w.buffer.erase(0, eol + 1);
        answer(w, line);
      }
      // After the split only an unfinished line is left, so this limits a single line to 1048576
      // bytes.
      if (w.buffer.size() > (1u << 20)) {
        // No answer is that long: the worker is not a sim worker.
        reap(w, true);
        if (w.busy) {
          w.busy = false;
          SimResult r;
          r.failure = "worker printed a line of over 1 MiB";
          deliver(w.result.job, w.index, std::move(r));
        }
      }
    }
  }
  // Read once, so a signal that arrives during the shutdown does not change which path the steps
  // below take.
  const bool stopped = gStopSignal != 0;
  // The workers end with their input (or, stopped, at once); the battles under way when a
  // signal came are not finished results.
  for (Worker& w : workers)
    if (w.pid > 0) {
      CloseFd(w.in);
      if (stopped) kill(w.pid, SIGTERM);
    }
  for (Worker& w : workers)
    if (w.pid > 0) reap(w, false);
  if (stopped) {
    if (c.progressInPlace && c.progress) *c.progress << "\r\x1b[K";
    err << "sim: stopped by signal " << gStopSignal << " (" << strsignal(gStopSignal) << ") after " << done << " of " << total
        << " battles\n";
    if (stoppedBy) *stoppedBy = gStopSignal;
  } else {
    report(true);
  }
  // Restored only now, after the last write to a worker's pipe.
  sigaction(SIGPIPE, &oldPipe, nullptr);
  fs::remove_all(work, ec);
}

// Unlike the plain rate plus or minus an error, this stays useful at the edges: 0 wins of 10 gives
// 0 to about 0.28, not a width of zero. With no battles nothing is known, hence 0 to 1. The clamps
// catch rounding just outside that range.
Interval WilsonInterval(int wins, int n) {
  if (n <= 0) return {0, 1};
  const double z = 1.959963984540054, p = static_cast<double>(wins) / n, z2n = z * z / n;
  const double center = (p + z2n / 2) / (1 + z2n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
  return {std::max(0.0, center - half), std::min(1.0, center + half)};
}

// Takes a copy so that sorting leaves the caller's order alone. {4, 1, 3, 2} gives 2.5, and an
// empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text, int count, std::string* error) {
  auto number = [](std::string_view s) -> std::optional<int> {
    int v = 0;
    // Six characters at most, which always fits an int. A sign is refused, so "3--5" and "-3" fail
    // as malformed.
    if (s.empty() || s.size() > 6) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s[0] == '-' || s[0] == '+') return std::nullopt;
    return v;
  };
  const size_t dash = text.find('-');
  std::optional<int> a = number(text.substr(0, dash));
  // Without a dash the one number serves as both ends: "4" means 4 to 4. "4-" has an empty second
  // half and is an error.
  std::optional<int> b = dash == std::string_view::npos ? a : number(text.substr(dash + 1));
  const std::string range = "from 1 to " + std::to_string(count);
  if (!a || !b) {
    *error = "--levels: expected A-B or A, levels " + range + ", found \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  // Both ends are checked against both limits before their order is, so "5-0" is reported as out
  // of range and not as reversed.
  if (*a < 1 || *b > count || *a > count || *b < 1) {
    *error = "--levels " + std::string(text) + ": levels go " + range;
    return std::nullopt;
  }
  if (*a > *b) {
    *error = "--levels " + std::string(text) + ": the first level is after the last; write " + std::to_string(*b) + "-" +
             std::to_string(*a);
    return std::nullopt;
  }
  return std::make_pair(*a, *b);
}

void SimTotals::Add(size_t index, const SimResult& r) {
  auto key = std::make_pair(r.job.tank, r.job.level);
  // The map stores a position in `groups_`, not a pointer, because a growing vector moves its
  // elements. The new position is the size before the push below.
  auto [it, fresh] = at_.try_emplace(key, groups_.size());
  if (fresh) {
    groups_.push_back({});
    groups_.back().stats.tank = r.job.tank;
    groups_.back().stats.level = r.job.level;
    groups_.back().firstIndex = index;
  }
  Group& g = groups_[it->second];
  // Results may come in finishing order, so the first one seen need not have the group's lowest
  // index, by which Stats sorts.
  g.firstIndex = std::min(g.firstIndex, index);
  SimLevelStats& s = g.stats;
  ++results_;
  if (!r.ok) {
    // A failed run counts only here: it enters neither `battles` nor the win rate nor the median.
    ++s.failed;
    ++failed_;
    return;
  }
  ++s.battles;
  if (r.tankLevel) s.tankLevel = r.tankLevel;
  for (const auto& [name, n] : r.skillUses) s.skillUses[name] += n;
  if (r.outcome == "win") ++s.wins, ++wins_;
  else if (r.outcome == "lose") ++s.losses;
  else ++s.timeouts;
  // Battles with the same time in hundredths share an entry: 12.34 s is key 1234. This is what
  // keeps the memory independent of the number of battles.
  ++g.centiseconds[std::llround(r.gameSeconds * 100)];
}

// Changes nothing in the totals, so it can be called between additions for figures so far.
std::vector<SimLevelStats> SimTotals::Stats() const {
  std::vector<const Group*> order;
  for (const Group& g : groups_) order.push_back(&g);
  std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) { return a->firstIndex < b->firstIndex; });
  std::vector<SimLevelStats> out;
  for (const Group* g : order) {
    SimLevelStats s = g->stats;
    s.winRate = s.battles ? static_cast<double>(s.wins) / s.battles : 0;
    s.interval = WilsonInterval(s.wins, s.battles);
    // The median of the sorted times: the middle one, or the mean of the middle two.
    const int64_t n = s.battles;
    int64_t seen = 0;
    std::optional<int64_t> low;
    // Walks the times in rising order while counting battles. For 1, 2, 4 and 5 s, n is 4: `low`
    // is set at the 2nd battle (200), the 3rd gives 400, and the median is 3 s. For odd n both
    // limits are the same battle. A group with only failures has no times and keeps 0.
    for (const auto& [centis, count] : g->centiseconds) {
      seen += count;
      if (!low && seen >= (n + 1) / 2) low = centis;
      if (seen >= n / 2 + 1) {
        s.medianSeconds = (n % 2 ? static_cast<double>(centis) : (static_cast<double>(*low) + static_cast<double>(centis)) / 2) / 100;
        break;
      }
    }
    out.push_back(s);
  }
  return out;
}

std::vector<SimLevelStats> Summarize(const std::vector<SimResult>& results) {
  SimTotals totals;
  for (size_t i = 0; i < results.size(); ++i) totals.Add(i, results[i]);
  return totals.Stats();
}

std::string SimCsvRow(const SimResult& r) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(2);
  o << r.job.level << "," << r.job.tank << "," << r.job.seed << ",";
  if (!r.ok) {
    // Seven commas stand for the seven columns after the outcome, so the row has as many fields as
    // the header.
    o << "failed,,,,,,,\n";
    return o.str();
  }
  o << r.outcome << "," << r.gameSeconds << "," << r.kills << "," << r.heroHealth << ","
    << (r.heroLevel ? std::to_string(*r.heroLevel) : "") << "," << (r.skills ? std::to_string(*r.skills) : "") << ","
    << r.hash << "," << (r.tankLevel ? std::to_string(*r.tankLevel) : "") << "\n";
  return o.str();
}

std::string SimCsv(const std::vector<SimResult>& results) {
  std::string out = kSimCsvHeader;
  for (const SimResult& r : results) out += SimCsvRow(r);
  return out;
}

std::string SimJson(const std::vector<SimLevelStats>& stats, int seeds, double wallSeconds, int battles, int64_t planned) {
  nlohmann::json j;
  j["seeds"] = seeds;
  j["battles"] = battles;
  // The default of -1 is never above `battles`, so a caller that passes no plan gets no "partial"
  // mark.
  if (planned > battles) {
    // A run stopped early: the figures are those of the battles that finished.
    j["partial"] = true;
    j["battles_planned"] = planned;
  }
  j["wall_seconds"] = std::round(wallSeconds * 100) / 100;
  j["battles_per_second"] = wallSeconds > 0 ? std::round(battles / wallSeconds * 1000) / 1000 : 0.0;
  j["levels"] = nlohmann::json::array();
  auto r3 = [](double v) { return std::round(v * 1000) / 1000; };
  // Uses per skill over the whole run, so a designer sees a skill the bot never fires.
  nlohmann::json uses = nlohmann::json::object();
  for (const SimLevelStats& s : stats)
    for (const auto& [name, n] : s.skillUses) uses[name] = uses.value(name, 0) + n;
  j["skill_uses"] = uses;
  for (const SimLevelStats& s : stats)
    j["levels"].push_back({{"level", s.level},
                           {"tank", s.tank},
                           {"skill_uses", s.skillUses},
                           {"battles", s.battles},
                           {"wins", s.wins},
                           {"losses", s.losses},
                           {"timeouts", s.timeouts},
                           {"failed", s.failed},
                           {"win_rate", r3(s.winRate)},
                           {"win_rate_95_low", r3(s.interval.low)},
                           {"win_rate_95_high", r3(s.interval.high)},
                           {"median_seconds", std::round(s.medianSeconds * 10) / 10},
                           {"tank_level", s.tankLevel ? nlohmann::json(*s.tankLevel) : nlohmann::json()}});
  return j.dump(2) + "\n";
}

}  // namespace ts
