/*
 * Tests the sim command from its small parts up to the whole program: the statistics and parsing
 * functions, the job grid, the runner that hands jobs to worker processes, the worker's own loop,
 * and the command line. A job is a level, a tank and a seed; the runner gives it to a worker,
 * reads a RESULT line back into a SimResult, and Summarize groups those by level for the CSV, JSON
 * and chart. The runner tests use a small shell script as the worker, so the outcome of each job
 * is known beforehand. The command tests start the real program or fork, and work in temporary
 * folders.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/sim_command.h"
#include "app/sim_runner.h"
#include "app/sim_worker.h"
#include "platform/files.h"
#include "tests/support/app_run.h"

namespace ts {
namespace {

using ::ts::testing::ResultKeys;
using ::ts::testing::RunTreadstorm;
using ::ts::testing::TempDir;

// The expected bounds are the 95% Wilson score interval, z = 1.96, so z² is about 3.84. For 0 of
// 10 the upper bound is 3.84 / 13.84 = 0.2775, and for 1 of 1 the lower bound is 1 / 4.84 =
// 0.2065. Unlike a plain rate plus or minus an error, it stays within 0 and 1 and keeps a width at
// 0% and 100%.
TEST(SimStats, WilsonIntervalAndMedian) {
  struct Case {
    int wins, n;
    double low, high;
  } cases[] = {{0, 10, 0.0, 0.2775}, {10, 10, 0.7225, 1.0}, {5, 10, 0.2366, 0.7634}, {1, 1, 0.2065, 1.0}};
  for (const Case& c : cases) {
    Interval i = WilsonInterval(c.wins, c.n);
    EXPECT_NEAR(i.low, c.low, 1e-4) << c.wins << "/" << c.n;
    EXPECT_NEAR(i.high, c.high, 1e-4) << c.wins << "/" << c.n;
  }
  // The inputs are out of order on purpose: Median has to order them itself. An even count gives
  // the mean of the middle two, (2 + 3) / 2 = 2.5, and no values give 0.
  EXPECT_DOUBLE_EQ(Median({3, 1, 2}), 2);
  EXPECT_DOUBLE_EQ(Median({4, 1, 3, 2}), 2.5);
  EXPECT_DOUBLE_EQ(Median({}), 0);
}

TEST(SimStats, LevelRanges) {
  std::string error;
  EXPECT_EQ(ParseLevelRange("1-3", 20, &error), std::make_pair(1, 3));
  EXPECT_EQ(ParseLevelRange("7", 20, &error), std::make_pair(7, 7));
  EXPECT_EQ(ParseLevelRange("20-20", 20, &error), std::make_pair(20, 20));
  // Each string breaks one part of the format: a reversed range, a level below 1 or above the
  // limit of 20, letters, nothing at all, a missing end, a third number, a sign.
  for (const char* bad : {"5-3", "0-2", "1-21", "a-b", "", "-3", "3-", "1-2-3", "+1-2"}) {
    // Cleared each time, or the message of the previous bad string would satisfy the check below.
    error.clear();
    EXPECT_FALSE(ParseLevelRange(bad, 20, &error)) << bad;
    EXPECT_NE(error.find("--levels"), std::string::npos) << bad;
  }
  // For a reversed range the message also has to hold the range the right way round, 3-5.
  ParseLevelRange("5-3", 20, &error);
  EXPECT_NE(error.find("3-5"), std::string::npos) << error;
}

TEST(SimStats, ReadsResultLinesAndSummarizesPerTankAndLevel) {
  SimResult r;
  // Keys the checks below don't look at, such as pilot and realtime_x, must not make the line
  // fail.
  ASSERT_TRUE(ParseBattleResult("RESULT battle outcome=win level=2 tank=t seed=3 pilot=bot game_seconds=61.25 wall_ms=9 "
                                "realtime_x=3 waves=4/4 kills=17 damage=900 hero_health=55 hash=00ff hero_level=4 skills=2",
                                r));
  EXPECT_EQ(r.outcome, "win");
  EXPECT_DOUBLE_EQ(r.gameSeconds, 61.25);
  EXPECT_EQ(r.kills, 17);
  EXPECT_EQ(r.heroHealth, 55);
  EXPECT_EQ(r.heroLevel, 4);
  EXPECT_EQ(r.skills, 2);
  EXPECT_EQ(r.hash, "00ff");
  // Four ways to be refused: another kind of RESULT line, an outcome that is not known, a number
  // that does not parse, and a missing kills key.
  SimResult bad;
  EXPECT_FALSE(ParseBattleResult("RESULT play level=1", bad));
  EXPECT_FALSE(ParseBattleResult("RESULT battle outcome=draw game_seconds=1 kills=1 hero_health=1", bad));
  EXPECT_FALSE(ParseBattleResult("RESULT battle outcome=win game_seconds=x kills=1 hero_health=1", bad));
  EXPECT_FALSE(ParseBattleResult("RESULT battle outcome=win game_seconds=1 hero_health=1", bad));

  // Builds a result without a worker. Only the fields Summarize needs here are set; ok = false
  // stands for a battle that gave no result.
  auto res = [](int level, unsigned seed, const char* outcome, double secs, bool ok = true) {
    SimResult s;
    s.job = {level, "t", seed};
    s.ok = ok;
    s.outcome = outcome;
    s.gameSeconds = secs;
    return s;
  };
  // Level 1 has times 10, 30 and 20, so its median is 20, with 2 wins in 3. In level 2 the timeout
  // counts as a battle, but the failed job goes into failed alone, so battles is 1 and not 2.
  std::vector<SimLevelStats> st = Summarize(
      {res(1, 1, "win", 10), res(1, 2, "lose", 30), res(1, 3, "win", 20), res(2, 1, "timeout", 900), res(2, 2, "", 0, false)});
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].battles, 3);
  EXPECT_EQ(st[0].wins, 2);
  EXPECT_EQ(st[0].losses, 1);
  EXPECT_DOUBLE_EQ(st[0].medianSeconds, 20);
  EXPECT_NEAR(st[0].winRate, 2.0 / 3, 1e-9);
  EXPECT_EQ(st[1].battles, 1);
  EXPECT_EQ(st[1].timeouts, 1);
  EXPECT_EQ(st[1].failed, 1);
  const std::string png = SimChartPng(st, std::string(TREADSTORM_SOURCE_DIR) + "/data/fonts/DejaVuSans.ttf");
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(SimStats, SkillUsesAddUpPerLevelAndOverTheRun) {
  SimResult a, b, none;
  ASSERT_TRUE(ParseBattleResult("RESULT battle outcome=win game_seconds=1 kills=1 hero_health=1 skills=3 "
                                "skill_uses=MineSkill:2,RepairSkill:1",
                                a));
  ASSERT_TRUE(ParseBattleResult("RESULT battle outcome=lose game_seconds=1 kills=1 hero_health=0 skill_uses=MineSkill:4", b));
  // The word none means that no skill was used: it has to give an empty map, not a skill of that
  // name.
  ASSERT_TRUE(ParseBattleResult("RESULT battle outcome=lose game_seconds=1 kills=1 hero_health=0 skill_uses=none", none));
  EXPECT_EQ(a.skillUses, (std::map<std::string, int>{{"MineSkill", 2}, {"RepairSkill", 1}}));
  EXPECT_TRUE(none.skillUses.empty());
  // No runner is involved, so job and ok are set by hand. Summarize groups by job.level: a and b
  // land in level 1, where MineSkill adds up to 2 + 4 = 6, and none is alone in level 2.
  a.job = {1, "t", 1};
  b.job = {1, "t", 2};
  none.job = {2, "t", 1};
  a.ok = b.ok = none.ok = true;
  std::vector<SimLevelStats> st = Summarize({a, b, none});
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].skillUses, (std::map<std::string, int>{{"MineSkill", 6}, {"RepairSkill", 1}}));
  nlohmann::json j = nlohmann::json::parse(SimJson(st, 2, 1, 3));
  // The top-level map is the sum over all levels; each level has a map of its own, present even
  // when it is empty.
  EXPECT_EQ(j["skill_uses"]["MineSkill"], 6);
  EXPECT_EQ(j["levels"][0]["skill_uses"]["RepairSkill"], 1);
  EXPECT_TRUE(j["levels"][1]["skill_uses"].empty());
}

// A stand-in worker: answers each job line with a RESULT line made of it, and crashes on
// seed 2. Its tank level is the --tank-level it was given (a number) plus the battle level.
std::vector<std::string> FakeWorker() {
  // The last argument, worker, becomes $0 of the script, so flags the runner appends start at $1,
  // where the first loop looks for --tank-level and skips the rest. The values in the RESULT line
  // come from the job: game_seconds is the level plus a half and kills is the seed, which lets a
  // test see whether a result was given to the right job. ${k:+ ...} writes tank_level only when
  // the flag was given.
  return {"/bin/sh", "-c",
          "k=; while [ $# -gt 0 ]; do case \"$1\" in --tank-level) k=$2;; esac; shift; done; "
          "while read -r l t s; do "
          "[ \"$s\" = 2 ] && kill -SEGV $$; "
          "echo \"RESULT battle outcome=win level=$l tank=t seed=$s pilot=bot game_seconds=$l.5 wall_ms=1 realtime_x=1 "
          "waves=1/1 kills=$s damage=1 hero_health=7 hash=ab${k:+ tank_level=$((k + l))}\"; "
          "echo 'sim-worker done 0'; done",
          "worker"};
}

TEST(SimRunner, EveryWorkerGetsTheTankLevelAndTheCsvAndJsonCarryIt) {
  std::vector<SimJob> jobs{{1, "t", 1}, {3, "t", 1}, {3, "t", 3}};
  SimRunConfig c{.worker = FakeWorker(), .jobs = 2, .tankLevel = "4"};
  std::ostringstream err;
  std::vector<SimResult> r = RunSimJobs(jobs, c, err);
  ASSERT_EQ(r.size(), 3u);
  for (const SimResult& x : r) {
    ASSERT_TRUE(x.ok) << x.failure;
    // With the flag at 4, level 1 must come back as 5 and level 3 as 7. A worker that was started
    // without the flag would send no tank level at all.
    EXPECT_EQ(x.tankLevel, 4 + x.job.level);
  }
  const std::string csv = SimCsv(r);
  EXPECT_NE(csv.find(",hash,tank_level\n"), std::string::npos) << csv;
  // Seconds are written with two decimals, so 1.5 becomes 1.50. The two empty columns before the
  // hash are values the script's line does not carry.
  EXPECT_NE(csv.find("1,t,1,win,1.50,1,7,,,ab,5\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("3,t,3,win,3.50,3,7,,,ab,7\n"), std::string::npos) << csv;
  const std::string json = SimJson(Summarize(r), 1, 1, 3);
  EXPECT_NE(json.find("\"tank_level\": 5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"tank_level\": 7"), std::string::npos) << json;

  // Without the flag no worker is given one and the column stays empty.
  c.tankLevel.clear();
  r = RunSimJobs(jobs, c, err);
  for (const SimResult& x : r) EXPECT_FALSE(x.tankLevel) << x.job.level;
  EXPECT_NE(SimCsv(r).find("1,t,1,win,1.50,1,7,,,ab,\n"), std::string::npos) << SimCsv(r);
}

// Seed 2 crashes in each of the three levels, so 3 of the 12 jobs fail and the other 9 must still
// be fought. With one worker this works only if the runner starts a new one after a crash.
TEST(SimRunner, ACrashingWorkerIsNamedAndTheOthersGoOnWithTheSameRowsForAnyJobCount) {
  std::vector<SimJob> jobs;
  for (int level = 1; level <= 3; ++level)
    for (unsigned seed = 1; seed <= 4; ++seed) jobs.push_back({level, "t", seed});
  std::string csv1;
  for (int j : {1, 4}) {
    SimRunConfig c{.worker = FakeWorker(), .jobs = j};
    std::ostringstream err;
    std::vector<SimResult> r = RunSimJobs(jobs, c, err);
    ASSERT_EQ(r.size(), jobs.size());
    for (const SimResult& x : r) {
      if (x.job.seed == 2) {
        EXPECT_FALSE(x.ok);
        // The script sends itself SIGSEGV, which is signal 11.
        EXPECT_NE(x.failure.find("signal 11"), std::string::npos) << x.failure;
        EXPECT_NE(err.str().find("level " + std::to_string(x.job.level) + " tank t seed 2: worker crashed"), std::string::npos)
            << err.str();
      } else {
        EXPECT_TRUE(x.ok) << x.failure;
        // Kills and seconds are made from the seed and the level, so these checks fail if results
        // are mixed up between jobs that run at the same time.
        EXPECT_EQ(x.kills, static_cast<int>(x.job.seed));
        EXPECT_DOUBLE_EQ(x.gameSeconds, x.job.level + 0.5);
      }
    }
    // The run with one worker comes first and sets the reference. Four workers may finish in
    // another order, but the rows must follow the order of the jobs.
    if (j == 1) csv1 = SimCsv(r);
    else EXPECT_EQ(SimCsv(r), csv1);
  }
  EXPECT_NE(csv1.find("2,t,2,failed"), std::string::npos) << csv1;
}

// A file that cannot be read gives an empty string, so a missing output shows up as a failed check
// on its contents.
std::string Slurp(const std::filesystem::path& p) { return ReadFile(p).value_or(""); }

TEST(SimCommand, BadInputIsRefusedWithAClearMessage) {
  TempDir dir;
  // A plain file used as a parent folder: nothing can be created below it, whatever rights the
  // user running the tests has.
  std::ofstream(dir.path() / "file") << "x";
  const std::string base = "--data-dir " + dir.path().string() + " sim ";
  // Each row has one wrong value and is otherwise valid, so the message can come only from that
  // value.
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--levels 5-3 --seeds 2", "3-5"},
      {"--levels 0-3 --seeds 2", "levels go from 1 to"},
      {"--levels 1-2 --seeds 0", "--seeds"},
      {"--levels 1-2 --seeds 2 --jobs 0", "--jobs"},
      {"--levels 1-2 --seeds 2 --tank nosuchtank", "no such tank"},
      {"--levels 1-2 --seeds 2 --tank-level 0", "from 1 to 15 (the levels of Tank1), found \"0\""},
      {"--levels 1-2 --seeds 2 --tank-level 16", "from 1 to 15"},
      {"--levels 1-2 --seeds 2 --tank-level foo", "expected auto or a whole number from 1 to 15"},
      {"--levels 1-2 --seeds 2 --out " + (dir.path() / "file" / "sub").string(), "cannot write"},
  };
  for (const Case& c : cases) {
    auto r = RunTreadstorm(base + c.args);
    EXPECT_NE(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

// Two levels with two seeds make four battles. The run is done with one worker and with three,
// each into an output folder named after its job count.
TEST(SimCommand, ThreeJobsGiveTheRowsOfOneAndTheSummaryFiles) {
  TempDir dir;
  std::string csv[2];
  int i = 0;
  for (const char* jobs : {"1", "3"}) {
    const auto out = dir.path() / jobs;
    auto r = RunTreadstorm("sim --levels 1-2 --seeds 2 --max-seconds 6 --jobs " + std::string(jobs) + " --out " +
                           out.string());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("RESULT sim battles=4 failed=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sim: 4/4 battles"), std::string::npos) << r.out;
    csv[i++] = Slurp(out / "sim.csv");
    const std::string json = Slurp(out / "sim.json");
    EXPECT_NE(json.find("\"win_rate_95_low\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"median_seconds\""), std::string::npos) << json;
    EXPECT_EQ(Slurp(out / "sim.png").substr(1, 3), "PNG");
  }
  // One header line and four battles.
  EXPECT_EQ(std::count(csv[0].begin(), csv[0].end(), '\n'), 5) << csv[0];
  EXPECT_EQ(csv[0], csv[1]);
  // The folder must hold exactly these three files, so anything a worker left behind there would
  // fail the test.
  std::set<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "3")) written.insert(e.path().filename().string());
  EXPECT_EQ(written, (std::set<std::string>{"sim.csv", "sim.json", "sim.png"}));

  // A worker fights battle after battle; each is the battle a process of its own gives.
  std::istringstream rows(csv[0]);
  std::string row;
  // Skips the header.
  std::getline(rows, row);
  int compared = 0;
  while (std::getline(rows, row)) {
    std::vector<std::string> f;
    std::stringstream fields(row);
    // Splitting with getline drops an empty last field. A row ends in the hash (index 9) and the
    // tank level, so one without a tank level gives 10 fields and not 11, which is why the check
    // asks for 10.
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    ASSERT_GE(f.size(), 10u) << row;
    TempDir data;
    // Level, tank and seed come from the row, and the time limit has to be the same 6 seconds as
    // in the sim run, or a battle could end differently. The data folder is new for each battle,
    // so nothing carries over from the one before.
    auto alone = RunTreadstorm("--data-dir " + data.path().string() + " --seed " + f[2] + " battle --level " + f[0] +
                               " --tank " + f[1] + " --max-seconds 6");
    auto keys = ResultKeys(alone.out, "battle");
    EXPECT_EQ(keys["outcome"], f[3]) << row;
    EXPECT_EQ(keys["kills"], f[5]) << row;
    EXPECT_EQ(keys["hash"], f[9]) << row << "\n" << alone.out;
    ++compared;
  }
  // Without this the test would pass on a table with no rows.
  EXPECT_EQ(compared, 4);
}

// The worker's side: a job line it cannot read is answered and the next one is fought, on
// a data folder of its own that is gone afterwards.
TEST(SimWorker, AnswersEveryJobLineAndLeavesNoBattleFolder) {
  TempDir dir;
  SimWorkerOptions w;
  w.battleDir = (dir.path() / "battle").string();
  // Too short for a battle to be decided, so the good job ends in a timeout.
  w.maxSeconds = 2;
  GlobalOptions g;
  g.dataDir = (dir.path() / "cache").string();
  // The first line lacks the seed, the second has a level below 1, and the third is good.
  std::istringstream in("1 Tank1\n0 Tank1 1\n1 Tank1 3\n");
  std::ostringstream out, err;
  // Reaching the end of the input is a normal end: the bad lines are answered one by one and don't
  // change the return value.
  EXPECT_EQ(RunSimWorker(g, w, in, out, err), 0);
  const std::string said = out.str();
  EXPECT_NE(err.str().find("expected LEVEL TANK SEED, found \"1 Tank1\""), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("level: expected a whole number from 1"), std::string::npos) << err.str();
  const size_t result = said.find("RESULT battle outcome=timeout level=1 tank=Tank1 seed=3");
  ASSERT_NE(result, std::string::npos) << said;
  // Before the first RESULT there must be exactly two answers with code 2, one per bad line. The
  // explanations go to err, so they cannot disturb whoever reads the answers on out.
  EXPECT_EQ(said.substr(0, said.find("RESULT")), "sim-worker done 2\nsim-worker done 2\n");
  EXPECT_NE(said.find("\nsim-worker done 0\n", result), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(w.battleDir));
  // The navmesh goes into the data folder of the global options and not into the battle folder, so
  // it outlives the battles and can be reused.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "cache" / "navmesh" / "outpost.navmesh")) << "the battles' navmesh cache";
}

// The jobs are made one at a time, in the order the workers take them (the last level
// first) and each with its place in the results.
TEST(SimRunner, TheJobGridStartsFromTheLastLevelAndKeepsTheRowsOrder) {
  // Two tanks, levels 2 to 3 and two seeds: 2 * 2 * 2 = 8 jobs.
  SimJobSource src = SimJobGrid({"a", "b"}, 2, 3, 2);
  ASSERT_EQ(src.count, 8u);
  std::vector<std::string> started;
  std::vector<size_t> places;
  for (size_t k = 0; k < src.count; ++k) {
    auto [place, job] = src.at(k);
    started.push_back(job.tank + std::to_string(job.level) + "s" + std::to_string(job.seed));
    places.push_back(place);
  }
  EXPECT_EQ(started, (std::vector<std::string>{"a3s1", "a3s2", "b3s1", "b3s2", "a2s1", "a2s2", "b2s1", "b2s2"}));
  // Rows are ordered by tank, then level, then seed, while jobs start from the highest level. So
  // the place is tank * 4 + (level - 2) * 2 + (seed - 1), with the tank counted from 0: b3s1,
  // fifth to start, gets 4 + 2 + 0 = 6.
  EXPECT_EQ(places, (std::vector<size_t>{2, 3, 6, 7, 0, 1, 4, 5}));
  // A million seeds cost nothing before the first battle.
  EXPECT_EQ(SimJobGrid({"a"}, 1, 20, 1000000).count, 20000000u);
}

// SIGINT or SIGTERM in the middle of a run: the workers end, no temporary folder is left,
// and the battles that finished are written, marked partial.
TEST(SimCommand, ASignalEndsTheWorkersRemovesTheirFoldersAndWritesWhatFinished) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::filesystem::path tmp = dir.path() / "tmp", out = dir.path() / "out";
    std::filesystem::create_directories(tmp);
    // The run gets a process of its own, so the signal hits only that and its exit status can be
    // read.
    pid_t pid = fork();
    if (pid == 0) {
      // Set in the child only: the folders of its workers then appear under tmp, where the parent
      // can count them.
      setenv("TMPDIR", tmp.c_str(), 1);
      SimOptions o;
      o.levels = "1";
      o.seeds = 4;
      o.jobs = 2;
      o.out = out.string();
      o.progress = false;
      // Seed 1 finishes at once; the others take long.
      o.worker = {"/bin/sh", "-c",
                  "while read -r l t s; do [ \"$s\" = 1 ] || exec sleep 60; "
                  "echo \"RESULT battle outcome=win level=1 tank=t seed=1 pilot=bot game_seconds=1.5 kills=1 hero_health=7\"; "
                  "echo 'sim-worker done 0'; done",
                  "worker"};
      std::ostringstream sout, serr;
      int code = RunSim(GlobalOptions{}, o, sout, serr);
      // The streams live in the child's memory, so the parent can read the output only through a
      // file. The unnamed stream closes at the end of this statement, before _exit, which would
      // not flush it.
      std::ofstream(dir.path() / "stdout") << sout.str() << serr.str();
      // _exit and not exit: the forked copy must not run the test program's exit handlers or flush
      // buffers it inherited.
      _exit(code);
    }
    // Until the quick battle is in and the slow ones run.
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int running = 0;
      for (const auto& w : std::filesystem::recursive_directory_iterator(tmp))
        running += w.path().filename().string().rfind("w", 0) == 0 && w.is_directory();
      // Two folders mean both workers have started, but not that seed 1 is in. The minimum of 22
      // rounds, about 1.1 seconds, leaves time for that; after 200 rounds, about 10 seconds, the
      // signal is sent anyway.
      if (running == 2 && i > 20) break;
    }
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string said = ReadFile(dir.path() / "stdout").value_or("");
    // The child must end by itself: had the signal killed it, WIFEXITED would be false and nothing
    // would have been written.
    ASSERT_TRUE(WIFEXITED(status)) << said;
    // The shell convention for an end by signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << said;
    EXPECT_NE(said.find("RESULT sim partial=1 battles=1/4"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the workers' folders are gone";
    const std::string json = ReadFile(out / "sim.json").value_or("");
    EXPECT_NE(json.find("\"partial\": true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"battles_planned\": 4"), std::string::npos) << json;
    const std::string csv = ReadFile(out / "sim.csv").value_or("");
    // The header and the one finished battle; battles that were cut off get no row.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
  }
}

}  // namespace
}  // namespace ts
