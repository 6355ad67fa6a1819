// Changes of several save files at once: all or nothing under faults and kills, backups
// replaced only once the new files are in place, and the start-up step that completes or
// undoes an interrupted change and clears leftover temporary files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/commands.h"
#include "profile/profile_commit.h"
#include "profile/save_json.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;

/// One whole profile: the bytes of the three files.
struct Profile {
  std::string inventory, garage, progress;
  bool operator==(const Profile&) const = default;
};

Profile MakeProfile(int n) {
  InventoryData inv;
  inv.gold = 100 * n;
  inv.gems = n;
  inv.cards->AppendNew("Tank" + std::to_string(n), n);
  GarageData gar;
  gar.tanks.emplace();
  gar.tanks->push_back(MakeBox(TankSavedData{"Tank" + std::to_string(n), n, 0}));
  gar.selectedPlayTankId = "Tank" + std::to_string(n);
  return {EncodeInventory(inv).bytes, EncodeGarage(gar).bytes, EncodeGameProgress({n, n + 1}).bytes};
}

std::string ProfileJson(int n) {
  Profile p = MakeProfile(n);
  SaveRecords r{*DecodeInventory(p.inventory).value, *DecodeGarage(p.garage).value, *DecodeGameProgress(p.progress).value};
  return SaveRecordsToJson(r);
}

/// Plain writes for setting a folder up (no flush: these are fixtures).
void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void PutProfile(const fs::path& dir, const Profile& p, const char* suffix = "") {
  Put(dir / (std::string("Inventory.gd") + suffix), p.inventory);
  Put(dir / (std::string("Garage.gd") + suffix), p.garage);
  Put(dir / (std::string("GameProgress.gd") + suffix), p.progress);
}

Profile ReadProfile(const fs::path& dir, const char* suffix = "") {
  return {ReadAll(dir / (std::string("Inventory.gd") + suffix)), ReadAll(dir / (std::string("Garage.gd") + suffix)),
          ReadAll(dir / (std::string("GameProgress.gd") + suffix))};
}

std::vector<ProfileFileChange> Changes(const Profile& p) {
  return {{"Inventory.gd", p.inventory, nullptr}, {"Garage.gd", p.garage, nullptr}, {"GameProgress.gd", p.progress, nullptr}};
}

/// Names in the folder other than the three files and their backups.
std::vector<std::string> Strays(const fs::path& dir) {
  static const std::set<std::string> kept = {"Inventory.gd",     "Garage.gd",     "GameProgress.gd",
                                             "Inventory.gd.bak", "Garage.gd.bak", "GameProgress.gd.bak"};
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (!kept.count(e.path().filename().string())) out.push_back(e.path().filename().string());
  return out;
}

class ProfileCommit : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCommitFaultHook(nullptr);
    SetWriteFaultHook(nullptr);
  }
  TempDir tmp;
  LogCapture log;
  const Profile older = MakeProfile(1), old = MakeProfile(2), next = MakeProfile(3);
};

// A fault at any step of a three-file change leaves the files and their backups as they
// were, or (past the point of decision) as the finished change, after the next start.
TEST_F(ProfileCommit, AFaultAtAnyStepLeavesTheOldProfileAndItsBackups) {
  struct Case {
    CommitStep step;
    const char* file;
    bool completes;  // the change is decided before the step
  } cases[] = {
      {CommitStep::Stage, "Garage.gd.new", false},   {CommitStep::WriteRecord, "profile.commit", false},
      {CommitStep::KeepOld, "Garage.gd", false},     {CommitStep::Replace, "Garage.gd", false},
      {CommitStep::Replace, "GameProgress.gd", false}, {CommitStep::Undo, "profile.commit", true},
      {CommitStep::Backup, "Garage.gd.bak", true},   {CommitStep::RemoveRecord, "profile.commit", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " " + c.file);
    fs::path dir = tmp.path() / std::to_string(static_cast<int>(c.step)) / c.file;
    fs::create_directories(dir);
    PutProfile(dir, older, ".bak");
    PutProfile(dir, old);
    bool undoTried = false;
    SetCommitFaultHook([&](CommitStep s, const fs::path& p) {
      // The undo step only runs after a failed replace: make one happen first.
      if (c.step == CommitStep::Undo && s == CommitStep::Replace && p.filename() == "GameProgress.gd") return undoTried = true;
      return s == c.step && p.filename() == c.file;
    });
    FileResult r = CommitProfileChange(dir, Changes(next));
    SetCommitFaultHook(nullptr);
    bool failed = c.step != CommitStep::Backup && c.step != CommitStep::RemoveRecord;
    EXPECT_EQ(r.ok, !failed) << r.error;
    if (failed) {
      EXPECT_NE(r.error, "");
    }
    RecoverProfile(dir);
    EXPECT_EQ(ReadProfile(dir), c.completes ? next : old);
    if (!c.completes) {
      EXPECT_EQ(ReadProfile(dir, ".bak"), older) << "a failed change must not replace the backups";
    }
    if (c.step == CommitStep::Backup) {
      EXPECT_EQ(ReadAll(dir / "Garage.gd.bak"), older.garage);
    }
    EXPECT_EQ(Strays(dir), std::vector<std::string>{});
  }
}

// The folder is flushed where a power cut would otherwise undo a rename the next step
// relies on: after the commit record (before any file is replaced) and after the last
// replace (before any old file becomes a backup). One file needs no record: only the
// second flush.
TEST_F(ProfileCommit, FlushesTheFolderAfterTheDecisionAndAfterTheLastReplace) {
  auto stepsOf = [&](const std::vector<ProfileFileChange>& changes) {
    std::vector<std::string> steps;
    const char* names[] = {"stage", "record", "keep", "replace", "backup", "remove", "undo", "sync"};
    SetCommitFaultHook([&](CommitStep s, const fs::path& p) {
      steps.push_back(std::string(names[static_cast<int>(s)]) + (s == CommitStep::SyncDir && p != tmp.path() ? " elsewhere" : ""));
      return false;
    });
    EXPECT_TRUE(CommitProfileChange(tmp.path(), changes));
    SetCommitFaultHook(nullptr);
    return steps;
  };
  PutProfile(tmp.path(), old);
  EXPECT_EQ(stepsOf(Changes(next)),
            (std::vector<std::string>{"stage", "stage", "stage", "record", "sync", "keep", "replace", "keep", "replace", "keep",
                                      "replace", "sync", "backup", "backup", "backup", "remove"}));
  EXPECT_EQ(stepsOf({{"Garage.gd", older.garage, nullptr}}),
            (std::vector<std::string>{"stage", "keep", "replace", "sync", "backup"}));
  EXPECT_EQ(ReadAll(tmp.path() / "Garage.gd"), older.garage);
}

// A file that cannot be replaced (a folder stands in its place) fails the change before
// any file or backup is touched.
TEST_F(ProfileCommit, AFileThatCannotBeReplacedChangesNothing) {
  PutProfile(tmp.path(), older, ".bak");
  PutProfile(tmp.path(), old);
  fs::remove(tmp.path() / "Garage.gd");
  fs::create_directories(tmp.path() / "Garage.gd" / "x");
  FileResult r = CommitProfileChange(tmp.path(), Changes(next));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Garage.gd"), std::string::npos) << r.error;
  EXPECT_EQ(ReadAll(tmp.path() / "Inventory.gd"), old.inventory);
  EXPECT_EQ(ReadProfile(tmp.path(), ".bak"), older);
}

// A good change: the new files in place, the old ones as the backups, nothing else.
TEST_F(ProfileCommit, AChangeMakesTheOldFilesTheBackups) {
  PutProfile(tmp.path(), old);
  ASSERT_TRUE(CommitProfileChange(tmp.path(), Changes(next)));
  EXPECT_EQ(ReadProfile(tmp.path()), next);
  EXPECT_EQ(ReadProfile(tmp.path(), ".bak"), old);
  EXPECT_EQ(Strays(tmp.path()), std::vector<std::string>{});
}

// What a crash leaves behind is cleared at the next start, and only that.
TEST_F(ProfileCommit, StartRemovesLeftoverTemporaryFiles) {
  PutProfile(tmp.path(), old);
  for (const char* n : {"Inventory.gd.tmp123", "Garage.gd.new", "Garage.gd.new.tmp9", "GameProgress.gd.old",
                        "Inventory.gd.bak.tmp", "profile.commit.tmp55"})
    Put(tmp.path() / n, "partial");
  Put(tmp.path() / "Inventory.gd.damaged", "kept");
  Put(tmp.path() / "prefs.json", "{}");
  RecoverProfile(tmp.path());
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Inventory.gd", "Garage.gd", "GameProgress.gd", "Inventory.gd.damaged", "prefs.json"}));
  EXPECT_EQ(ReadProfile(tmp.path()), old);
}

// The game's own two-file operations (a purchase spends in the inventory and raises a
// level in the garage) are one change too.
TEST_F(ProfileFixture, APurchaseIsOneChangeOfInventoryAndGarage) {
  PlayerManager& pm = Start();
  pm.IncGold(500);
  pm.IncreaseTankLevel("Tank1");  // both files exist now
  const int gold = pm.inventory.gold, level = pm.GetTankData("Tank1")->level;
  // The garage cannot be written: neither file changes.
  SetCommitFaultHook([](CommitStep s, const fs::path& p) { return s == CommitStep::Stage && p.filename() == "Garage.gd.new"; });
  {
    PlayerManager::Change change(pm);
    pm.IncGold(-10);
    pm.IncreaseTankLevel("Tank1");
  }
  SetCommitFaultHook(nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot save"));
  PlayerManager& again = Restart();
  EXPECT_EQ(again.inventory.gold, gold);
  EXPECT_EQ(again.GetTankData("Tank1")->level, level);
  // Without the fault: both, in one change with its commit record.
  int records = 0, replaced = 0;
  SetCommitFaultHook([&](CommitStep s, const fs::path&) {
    records += s == CommitStep::WriteRecord;
    replaced += s == CommitStep::Replace;
    return false;
  });
  {
    PlayerManager::Change change(again);
    again.IncGold(-10);
    PlayerManager::Change inner(again);  // scopes nest
    again.IncreaseTankLevel("Tank1");
  }
  SetCommitFaultHook(nullptr);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(replaced, 2);
  PlayerManager& third = Restart();
  EXPECT_EQ(third.inventory.gold, gold - 10);
  EXPECT_EQ(third.GetTankData("Tank1")->level, level + 1);
}

// The game's start completes an interrupted change before it reads the files.
TEST_F(ProfileFixture, TheGameStartCompletesAnInterruptedChange) {
  PlayerManager& pm = Start();
  pm.IncGold(1);
  pm.IncreaseTankLevel("Tank1");
  const int gold = pm.inventory.gold;
  // What a kill right after the decision leaves: the new inventory staged, the record.
  InventoryData next = pm.inventory;
  next.gold = gold + 50;
  std::ofstream(File("Inventory.gd.new"), std::ios::binary) << EncodeInventory(next).bytes;
  std::ofstream(File("Garage.gd.new"), std::ios::binary) << EncodeGarage(pm.garage).bytes;
  std::ofstream(File("profile.commit")) << "treadstorm profile change\nstate apply\nfile Inventory.gd keep\nfile Garage.gd keep\n";
  std::ofstream(File("GameProgress.gd.tmp42")) << "half";
  EXPECT_EQ(Restart().inventory.gold, gold + 50);
  for (const char* n : {"Inventory.gd.new", "Garage.gd.new", "profile.commit", "GameProgress.gd.tmp42"})
    EXPECT_FALSE(fs::exists(File(n))) << n;
  EXPECT_EQ(DecodeInventory(ReadAll(File("Inventory.gd.bak"))).value->gold, gold);
}

// ------------------------------------------------------------ crash consistency

/// Runs `save write` of `json` on `dir` in a child process that is killed at its
/// `killAt`-th step (every file-system step of the change and of its writes counts), or
/// after `killAfterUs` microseconds when killAt < 0. Returns true when the child was
/// killed (false: it finished first).
bool KilledSaveWrite(const fs::path& dir, const std::string& json, int killAt, int killAfterUs) {
  pid_t pid = fork();
  if (pid == 0) {
    int steps = 0;
    auto step = [&] {
      if (steps++ == killAt) raise(SIGKILL);
      return false;
    };
    SetCommitFaultHook([&](CommitStep, const fs::path&) { return step(); });
    SetWriteFaultHook([&](WriteStep, const fs::path&) { return step(); });
    Log::SetSink([](LogLevel, std::string_view) {});
    std::istringstream in(json);
    std::ostringstream out, err;
    GlobalOptions o;
    o.dataDir = dir.string();
    int code = RunSaveWrite(o, in, out, err);
    _exit(code == 0 ? 0 : 3);
  }
  if (killAt < 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed without a kill";
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// `save write` killed at every step of a change, and at random moments: after the next
// start the whole profile is the old one or the new one, every backup is a good earlier
// state, and no temporary file is left.
TEST_F(ProfileCommit, KilledWritesLeaveTheOldOrTheNewProfile) {
  const std::string json = ProfileJson(3);
  // How many steps a whole write has.
  int total = 0;
  {
    fs::path dir = tmp.path() / "count";
    fs::create_directories(dir);
    PutProfile(dir, old);
    SetCommitFaultHook([&](CommitStep, const fs::path&) { return ++total, false; });
    SetWriteFaultHook([&](WriteStep, const fs::path&) { return ++total, false; });
    std::istringstream in(json);
    std::ostringstream out, err;
    GlobalOptions o;
    o.dataDir = dir.string();
    ASSERT_EQ(RunSaveWrite(o, in, out, err), 0) << err.str();
    SetCommitFaultHook(nullptr);
    SetWriteFaultHook(nullptr);
    ASSERT_EQ(ReadProfile(dir), next);
  }
  ASSERT_GT(total, 10);

  std::mt19937 rng(20261223);
  int kills = 0, sawOld = 0, sawNew = 0;
  const int kStepKills = 1000, kTimedTries = 100;
  for (int i = 0; i < kStepKills + kTimedTries; ++i) {
    fs::path dir = tmp.path() / "kill";
    fs::remove_all(dir);
    fs::create_directories(dir);
    PutProfile(dir, older, ".bak");
    PutProfile(dir, old);
    bool killed = i < kStepKills ? KilledSaveWrite(dir, json, i % total, 0)
                                 : KilledSaveWrite(dir, json, -1, static_cast<int>(rng() % 4000));
    if (i < kStepKills) {
      ASSERT_TRUE(killed) << "step " << i % total;
    }
    kills += killed;
    RecoverProfile(dir);  // the next start
    Profile now = ReadProfile(dir);
    ASSERT_TRUE(now == old || now == next) << "a mixed profile after a kill at step " << i % total << " (round " << i << ")";
    (now == old ? sawOld : sawNew)++;
    // Backups: unchanged while the old profile stands; else each the file before.
    Profile bak = ReadProfile(dir, ".bak");
    if (now == old) {
      ASSERT_EQ(bak, older) << "round " << i;
    } else {
      ASSERT_TRUE(bak.inventory == older.inventory || bak.inventory == old.inventory) << "round " << i;
      ASSERT_TRUE(bak.garage == older.garage || bak.garage == old.garage) << "round " << i;
      ASSERT_TRUE(bak.progress == older.progress || bak.progress == old.progress) << "round " << i;
    }
    ASSERT_EQ(Strays(dir), std::vector<std::string>{}) << "round " << i;
  }
  EXPECT_GE(kills, 1000);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  std::cout << "[ note ] " << kills << " kills (" << total << " steps a write); old " << sawOld << ", new " << sawNew << "\n";
}

}  // namespace
}  // namespace ts::testing
