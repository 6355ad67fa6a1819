#include "app/sim_runner.h"

#include <fcntl.h>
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

#include "platform/files.h"

extern char** environ;

namespace ts {

namespace {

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

// Starts one worker with its output in files of `dir`; the pid, or -1 with `error`.
pid_t Spawn(const SimRunConfig& c, const SimJob& j, const fs::path& dir, std::string* error) {
  std::vector<std::string> args = c.worker;
  std::ostringstream max;
  max << c.maxSeconds;
  for (std::string a : {std::string("--data-dir"), (dir / "data").string(), std::string("--seed"), std::to_string(j.seed),
                        std::string("battle"), std::string("--level"), std::to_string(j.level), std::string("--tank"),
                        j.tank, std::string("--max-seconds"), max.str()})
    args.push_back(std::move(a));
  if (!c.tankLevel.empty()) {
    args.push_back("--tank-level");
    args.push_back(c.tankLevel);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (dir / "out").string(), errFile = (dir / "err").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

void Finish(SimResult& r, int status, const fs::path& dir) {
  const std::string out = ReadFile(dir / "out").value_or("");
  const std::string errText = ReadFile(dir / "err").value_or("");
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    r.failure = "worker crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    r.failure = "worker exited with code " + std::to_string(WEXITSTATUS(status));
  } else if (!ParseBattleResult(LastLine(out, "RESULT battle "), r)) {
    r.failure = "worker printed no RESULT line";
  } else {
    r.ok = true;
    return;
  }
  const std::string last = LastLine(errText, "");
  if (!last.empty()) r.failure += ": " + last;
}

std::string Seconds(double s) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(0) << std::max(0.0, s) << " s";
  return o.str();
}

}  // namespace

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
    if (ec != std::errc() || p != it->second.data() + it->second.size()) return std::nullopt;
    return v;
  };
  if (!kv.count("outcome") || !kv.count("game_seconds") || !integer("kills") || !integer("hero_health")) return false;
  r.outcome = kv["outcome"];
  if (r.outcome != "win" && r.outcome != "lose" && r.outcome != "timeout") return false;
  char* end = nullptr;
  r.gameSeconds = std::strtod(kv["game_seconds"].c_str(), &end);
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
      size_t colon = item.rfind(':');
      int n = 0;
      if (colon == std::string::npos) continue;
      auto [p, ec] = std::from_chars(item.data() + colon + 1, item.data() + item.size(), n);
      if (ec == std::errc() && p == item.data() + item.size() && colon > 0) r.skillUses[item.substr(0, colon)] += n;
    }
  }
  return true;
}

SimJobSource SimJobGrid(std::vector<std::string> tanks, int firstLevel, int lastLevel, int64_t seeds) {
  const size_t levels = static_cast<size_t>(std::max(0, lastLevel - firstLevel + 1));
  const size_t perLevel = tanks.size() * static_cast<size_t>(std::max<int64_t>(0, seeds));
  SimJobSource src;
  src.count = levels * perLevel;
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

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int sig) { gStopSignal = sig; }

// SIGINT and SIGTERM end a run cleanly while it lives: no SA_RESTART, so the wait for a
// worker returns and the loop sees the flag.
class StopSignals {
 public:
  StopSignals() {
    gStopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};

}  // namespace

std::vector<SimResult> RunSimJobs(const std::vector<SimJob>& jobs, const SimRunConfig& c, std::ostream& err) {
  std::vector<size_t> order(jobs.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&jobs](size_t a, size_t b) { return jobs[a].level > jobs[b].level; });
  SimJobSource src{jobs.size(), [&](size_t k) { return std::make_pair(order[k], jobs[order[k]]); }};
  return RunSimJobs(src, c, err);
}

std::vector<SimResult> RunSimJobs(const SimJobSource& jobs, const SimRunConfig& c, std::ostream& err, int* stoppedBy) {
  // Results as they finish (with their place in the jobs' order), sorted at the end.
  std::vector<std::pair<size_t, SimResult>> finished;
  auto sorted = [&finished] {
    std::sort(finished.begin(), finished.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SimResult> out;
    out.reserve(finished.size());
    for (auto& f : finished) out.push_back(std::move(f.second));
    return out;
  };
  if (stoppedBy) *stoppedBy = 0;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  std::string templ = (base / "treadstorm-sim-XXXXXX").string();
  if (ec || !mkdtemp(templ.data())) {
    for (size_t k = 0; k < jobs.count; ++k) {
      auto [index, job] = jobs.at(k);
      SimResult r;
      r.job = job;
      r.failure = "no temporary folder for the workers";
      finished.emplace_back(index, std::move(r));
    }
    err << "sim: cannot make a temporary folder under " << base.string() << "\n";
    return sorted();
  }
  const fs::path work = templ;
  StopSignals signals;
  struct Slot {
    size_t index = 0;
    SimResult result;
    fs::path dir;
  };
  std::map<pid_t, Slot> running;
  size_t next = 0, done = 0;
  const size_t total = jobs.count;
  const auto start = std::chrono::steady_clock::now();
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
  while (done < total && !gStopSignal) {
    while (next < total && static_cast<int>(running.size()) < std::max(1, c.jobs) && !gStopSignal) {
      auto [index, job] = jobs.at(next);
      fs::path dir = work / std::to_string(next++);
      fs::create_directories(dir / "data", ec);
      std::string error;
      pid_t pid = ec ? -1 : Spawn(c, job, dir, &error);
      SimResult r;
      r.job = job;
      if (pid < 0) {
        r.failure = ec ? "cannot make " + dir.string() : error;
        err << "sim: " << Describe(job) << ": " << r.failure << "\n";
        finished.emplace_back(index, std::move(r));
        fs::remove_all(dir, ec);
        ++done;
        continue;
      }
      running[pid] = {index, std::move(r), dir};
    }
    if (running.empty() || gStopSignal) continue;
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // no children left that we know of
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    SimResult& r = it->second.result;
    Finish(r, status, it->second.dir);
    if (!r.ok && !gStopSignal) {
      if (c.progressInPlace && c.progress) *c.progress << "\r\x1b[K";
      err << "sim: " << Describe(r.job) << ": " << r.failure << "; the other battles go on\n";
    }
    fs::remove_all(it->second.dir, ec);
    if (!gStopSignal || r.ok) {
      finished.emplace_back(it->second.index, std::move(r));
      ++done;
    }
    running.erase(it);
    // Every battle on a terminal; otherwise about twenty lines per run.
    if (done < total && (c.progressInPlace || (done - lastReported) * 20 >= total)) {
      lastReported = done;
      report(false);
    }
  }
  if (gStopSignal) {
    // The battles under way are not finished results: end them and leave nothing behind.
    for (auto& [pid, slot] : running) kill(pid, SIGTERM);
    for (auto& [pid, slot] : running) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      fs::remove_all(slot.dir, ec);
    }
    running.clear();
    if (c.progressInPlace && c.progress) *c.progress << "\r\x1b[K";
    err << "sim: stopped by signal " << gStopSignal << " (" << strsignal(gStopSignal) << ") after " << done << " of " << total
        << " battles\n";
    if (stoppedBy) *stoppedBy = gStopSignal;
  } else {
    report(true);
  }
  fs::remove_all(work, ec);
  return sorted();
}

Interval WilsonInterval(int wins, int n) {
  if (n <= 0) return {0, 1};
  const double z = 1.959963984540054, p = static_cast<double>(wins) / n, z2n = z * z / n;
  const double center = (p + z2n / 2) / (1 + z2n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
  return {std::max(0.0, center - half), std::min(1.0, center + half)};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text, int count, std::string* error) {
  auto number = [](std::string_view s) -> std::optional<int> {
    int v = 0;
    if (s.empty() || s.size() > 6) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s[0] == '-' || s[0] == '+') return std::nullopt;
    return v;
  };
  const size_t dash = text.find('-');
  std::optional<int> a = number(text.substr(0, dash));
  std::optional<int> b = dash == std::string_view::npos ? a : number(text.substr(dash + 1));
  const std::string range = "from 1 to " + std::to_string(count);
  if (!a || !b) {
    *error = "--levels: expected A-B or A, levels " + range + ", found \"" + std::string(text) + "\"";
    return std::nullopt;
  }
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

std::vector<SimLevelStats> Summarize(const std::vector<SimResult>& results) {
  std::vector<SimLevelStats> out;
  std::map<std::pair<std::string, int>, size_t> at;
  std::vector<std::vector<double>> times;
  for (const SimResult& r : results) {
    auto key = std::make_pair(r.job.tank, r.job.level);
    auto [it, fresh] = at.try_emplace(key, out.size());
    if (fresh) {
      out.push_back({.tank = r.job.tank, .level = r.job.level});
      times.emplace_back();
    }
    SimLevelStats& s = out[it->second];
    if (!r.ok) {
      ++s.failed;
      continue;
    }
    ++s.battles;
    if (r.tankLevel) s.tankLevel = r.tankLevel;
    for (const auto& [name, n] : r.skillUses) s.skillUses[name] += n;
    if (r.outcome == "win") ++s.wins;
    else if (r.outcome == "lose") ++s.losses;
    else ++s.timeouts;
    times[it->second].push_back(r.gameSeconds);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    SimLevelStats& s = out[i];
    s.winRate = s.battles ? static_cast<double>(s.wins) / s.battles : 0;
    s.interval = WilsonInterval(s.wins, s.battles);
    s.medianSeconds = Median(times[i]);
  }
  return out;
}

std::string SimCsv(const std::vector<SimResult>& results) {
  std::ostringstream o;
  o << "level,tank,seed,outcome,game_seconds,kills,hero_health,hero_level,skills_used,hash,tank_level\n";
  o << std::fixed << std::setprecision(2);
  for (const SimResult& r : results) {
    o << r.job.level << "," << r.job.tank << "," << r.job.seed << ",";
    if (!r.ok) {
      o << "failed,,,,,,,\n";
      continue;
    }
    o << r.outcome << "," << r.gameSeconds << "," << r.kills << "," << r.heroHealth << ","
      << (r.heroLevel ? std::to_string(*r.heroLevel) : "") << "," << (r.skills ? std::to_string(*r.skills) : "") << ","
      << r.hash << "," << (r.tankLevel ? std::to_string(*r.tankLevel) : "") << "\n";
  }
  return o.str();
}

std::string SimJson(const std::vector<SimLevelStats>& stats, int seeds, double wallSeconds, int battles, int64_t planned) {
  nlohmann::json j;
  j["seeds"] = seeds;
  j["battles"] = battles;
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
    j["levels"].push_back({{"skill_uses", s.skillUses},{"level", s.level},
                           {"tank", s.tank},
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
