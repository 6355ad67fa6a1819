// What must hold whatever the data folder or the command line holds: a damaged save file
// never stops a command (each loads the backup and sets the file aside, and a recording
// notes the profile as loaded), one process at a time writes a data folder, numbers are
// plain decimal for every command, file reads are capped, and a replay that could not do
// what its file says fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/recording.h"
#include "platform/files.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;

std::string Bin() { return std::string("SDL_AUDIODRIVER=dummy ") + TREADSTORM_BINARY; }

std::string ProfileJson(int gold) {
  return R"({"inventory": {"gold": )" + std::to_string(gold) +
         R"(, "gems": 3, "cards": {}, "chests": [], "boosters": null},
  "garage": {"tanks": [{"id": "Tank1", "level": 1, "countCards": 0}], "selectedGarageTankId": "Tank1", "selectedPlayTankId": "Tank1"},
  "progress": {"countCompleteLevels": 0, "currentLevel": 1}})";
}

void WriteProfile(const fs::path& data, int gold) {
  const fs::path json = data.parent_path() / ("profile" + std::to_string(gold) + ".json");
  std::ofstream(json) << ProfileJson(gold);
  ExecResult w = Exec(Bin() + " save write --data-dir " + data.string() + " < " + json.string());
  ASSERT_EQ(w.code, 0) << w.out;
}

/// A data folder whose Inventory.gd has its first byte flipped; its backup holds `backupGold`
/// (none when 0).
void DamagedFolder(const fs::path& data, int backupGold) {
  if (backupGold) WriteProfile(data, backupGold);
  WriteProfile(data, 4242);
  std::string bytes = ReadFile(data / "Inventory.gd").value();
  bytes[0] ^= 0x5a;  // the stream no longer starts with its header record
  std::ofstream(data / "Inventory.gd", std::ios::binary | std::ios::trunc) << bytes;
}

int RecordedGold(const fs::path& recording) {
  std::ifstream in(recording);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("# profile ", 0) == 0) {
      nlohmann::json j = nlohmann::json::parse(line.substr(10));
      return j["inventory"].is_null() ? -1 : j["inventory"]["gold"].get<int>();
    }
  return -2;
}

// Every command that reads the profile starts on a damaged folder: the backup is what it
// plays with (and what its recording notes), the damaged file is kept aside, and the
// recording replays to its end.
TEST(DamagedDataFolder, EveryEntryPointLoadsTheBackupAndSetsTheFileAside) {
  struct Case {
    const char* name;
    std::string args;
    bool records;
  } cases[] = {
      {"game", "--headless --pilot bot --frames 240", true},
      {"play", "play --level 1 --headless --pilot bot --frames 240", true},
      {"battle", "battle --level 1 --pilot bot --max-seconds 4", true},
      {"sim", "sim --levels 1 --seeds 1 --jobs 1 --max-seconds 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path data = dir.path() / "data", rec = dir.path() / "run.rec";
    DamagedFolder(data, 777);
    std::string args = c.args + " --data-dir " + data.string();
    if (c.records) args += " --record " + rec.string();
    else args += " --out " + (dir.path() / "sim").string();
    ExecResult r = Exec("cd " + dir.path().string() + " && " + Bin() + " " + args);
    ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    if (!c.records) {
      // The workers play on folders of their own: this one is not touched.
      EXPECT_FALSE(fs::exists(data / "Inventory.gd.damaged"));
      continue;
    }
    EXPECT_TRUE(fs::exists(data / "Inventory.gd.damaged")) << r.out;
    EXPECT_EQ(RecordedGold(rec), 777) << "the recording notes the profile the run loaded";
    ExecResult replay = Exec(Bin() + " replay --headless " + rec.string());
    EXPECT_EQ(replay.code, 0) << replay.out;
    EXPECT_NE(replay.out.find("RESULT replay outcome=match"), std::string::npos) << replay.out;
  }
}

// Without a good backup the damaged file is set aside and the run starts from a new
// player's profile; `save show` reads past a damaged file the same way (to the backup),
// without moving anything.
TEST(DamagedDataFolder, WithoutABackupTheRunStartsNewAndSaveShowReadsTheBackup) {
  TempDir dir;
  const fs::path data = dir.path() / "data", rec = dir.path() / "run.rec";
  DamagedFolder(data, 0);
  ExecResult r = Exec(Bin() + " battle --level 1 --pilot idle --max-seconds 2 --data-dir " + data.string() + " --record " +
                      rec.string());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(data / "Inventory.gd.damaged"));
  EXPECT_EQ(RecordedGold(rec), -1) << "no inventory: a new player's";

  TempDir other;
  const fs::path data2 = other.path() / "data";
  DamagedFolder(data2, 555);
  ExecResult show = Exec(Bin() + " save show --data-dir " + data2.string());
  ASSERT_EQ(show.code, 0) << show.out;
  EXPECT_NE(show.out.find("\"gold\": 555"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("its backup was used"), std::string::npos) << show.out;
  EXPECT_FALSE(fs::exists(data2 / "Inventory.gd.damaged")) << "save show moves nothing";
}

// A second process on a held data folder: the writing commands say who holds it and
// stop before touching anything; `save show` reads beside it.
TEST(DataFolderLock, ASecondWriterIsRefusedAndNamesTheHolder) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  WriteProfile(data, 321);
  std::optional<DataDirLock> lock;
  lock.emplace();
  std::string message;
  ASSERT_EQ(lock->Acquire(data, "the test", &message), DataDirLock::Result::Locked) << message;
  const std::string before = ReadFile(data / "Inventory.gd").value();
  std::ofstream(dir.path() / "p.json") << ProfileJson(1);
  for (const std::string& args : {std::string("--headless --pilot bot --frames 60"), std::string("play --level 1 --headless --frames 60"),
                                  std::string("battle --level 1 --max-seconds 1"),
                                  std::string("save write < ") + (dir.path() / "p.json").string()}) {
    SCOPED_TRACE(args);
    ExecResult r = Exec(Bin() + " --data-dir " + data.string() + " " + args);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("is in use by process " + std::to_string(getpid()) + " (the test)"), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadFile(data / "Inventory.gd").value(), before);
  ExecResult show = Exec(Bin() + " save show --data-dir " + data.string());
  EXPECT_EQ(show.code, 0) << show.out;
  EXPECT_NE(show.out.find("\"gold\": 321"), std::string::npos) << show.out;
  // Once it is free, the next one takes it.
  DataDirLock other;
  EXPECT_EQ(other.Acquire(data, "x", &message), DataDirLock::Result::Busy);
  lock.reset();
  ExecResult battle = Exec(Bin() + " battle --level 1 --pilot idle --max-seconds 1 --data-dir " + data.string());
  EXPECT_EQ(battle.code, 0) << battle.out;
}

// One number rule for every option of every command: the whole argument in plain
// decimal within its range; empty values are refused too. Each case fails (a usage error,
// below 128) naming the option, before anything runs.
TEST(CommandLineNumbers, EveryCommandRefusesWhatIsNotPlainDecimal) {
  struct Case {
    std::string args;
    const char* names;
  } cases[] = {
      {"battle --level 0x3", "--level"},
      {"battle --level ' 3'", "--level"},
      {"battle --level +3", "--level"},
      {"battle --level ''", "--level"},
      {"battle --level 1 --fps 0x3c", "--fps"},
      {"battle --level 1 --fps 60.5", "--fps"},
      {"battle --level 1 --max-seconds 1e3", "--max-seconds"},
      {"battle --level 1 --max-seconds ''", "--max-seconds"},
      {"battle --level 1 --tank ''", "--tank"},
      {"play --level 0x2 --headless", "--level"},
      {"play --level 1 --dummies 1e1 --headless", "--dummies"},
      {"play --level 1 --width 0x500", "--width"},
      {"--width 0x500 --headless", "--width"},
      {"--height 720.0 --headless", "--height"},
      {"--data-dir '' --headless", "--data-dir"},
      {"--seed -1 battle --level 1", "--seed"},
      {"sim --levels 1 --seeds 0x10", "--seeds"},
      {"sim --levels +1 --seeds 1", "--levels"},
      {"bench weapons --frames abc", "--frames"},
      {"bench weapons --frames", "--frames"},
      {"bench battle --frames 99999999999", "--frames"},
      {"bench scenes --repeats 99999999999", "--repeats"},
      {"bench scenes --repeats 0x5", "--repeats"},
      {"bench core --objects ' 5'", "--objects"},
      {"bench core --no-such-option 1", "--no-such-option"},
      {"bench save --data-dir ''", "--data-dir"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ExecResult r = Exec(Bin() + " " + c.args + (c.args.find("--data-dir") == std::string::npos ? " --data-dir " + dir.path().string() : ""));
    EXPECT_TRUE(r.code > 0 && r.code < 128) << r.code << " " << r.out;
    EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("RESULT"), std::string::npos) << r.out;
  }
}

// Reads stop at their cap even where the size is not known in advance, and a folder is
// called a folder.
TEST(CappedReads, DevicesFoldersAndLargeFilesAreRefusedWithTheReason) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(ReadFileCapped("/dev/zero", 1 << 20, &why));
  EXPECT_NE(why.find("larger than 1048576 bytes"), std::string::npos) << why;
  EXPECT_FALSE(ReadFileCapped(dir.path(), 1 << 20, &why));
  EXPECT_NE(why.find("directory"), std::string::npos) << why;
  std::ofstream(dir.path() / "big", std::ios::binary) << std::string(4097, 'x');
  EXPECT_FALSE(ReadFileCapped(dir.path() / "big", 4096, &why));
  EXPECT_EQ(ReadFileCapped(dir.path() / "big", 4097, &why).value_or("").size(), 4097u);
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {"replay --headless /dev/zero", "larger than"},
      {"replay --headless " + dir.path().string(), "is a directory"},
      {"--headless --frames 10 --script " + dir.path().string(), "is a directory"},
      {"--headless --frames 10 --script /dev/zero", "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ExecResult r = Exec(Bin() + " --data-dir " + (dir.path() / "data").string() + " " + c.args);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A recording that asks for a button the game does not have, or a screenshot that cannot
// be written, did not replay: the replay fails.
TEST(ReplayFailures, ALineTheReplayCannotCarryOutFailsIt) {
  TempDir dir;
  const fs::path rec = dir.path() / "run.rec";
  ExecResult r = Exec(Bin() + " battle --level 1 --pilot bot --max-seconds 2 --data-dir " + (dir.path() / "data").string() +
                      " --record " + rec.string());
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string text = ReadFile(rec).value();
  const size_t body = text.find('\n', text.find("# profile "));
  ASSERT_NE(body, std::string::npos) << text.substr(0, 2000);
  for (const std::string line : {"5 press NoSuchButton", "6 screenshot /proc/no/such/folder/shot.png"}) {
    SCOPED_TRACE(line);
    const fs::path edited = dir.path() / "edited.rec";
    std::ofstream(edited) << text.substr(0, body + 1) << line << "\n" << text.substr(body + 1);
    ExecResult replay = Exec(Bin() + " replay --headless " + edited.string());
    EXPECT_EQ(replay.code, 1) << replay.out;
    EXPECT_NE(replay.out.find("could not be carried out"), std::string::npos) << replay.out;
  }
}

// A session recorded in memory for "save replay" keeps at most its limit, however long
// it runs: past it the recording is dropped and a save says why.
class SessionRecording : public EngineFixture {};

TEST_F(SessionRecording, ALongSessionsInMemoryRecordingStaysWithinItsLimit) {
  Recorder& rec = engine->AddSystem(std::make_unique<Recorder>(kFrame, engine->unscaledTimeNs(), 400));
  Seconds(5);
  EXPECT_FALSE(rec.overflowed());
  EXPECT_GT(rec.body().size(), 0u);
  Seconds(60);
  EXPECT_TRUE(rec.overflowed());
  EXPECT_EQ(rec.body().size(), 0u);
  RecordingSession session;
  session.recorder = &rec;
  RunReplaySaver saver(*engine, session, RecordingHeader{});
  std::string error = "not called";
  saver.SaveReplay([&](const ReplaySaveResult& r) { error = r.ok ? "saved" : r.error; });
  EXPECT_EQ(error, "this session is too long to keep as a replay");
}

}  // namespace
}  // namespace ts::testing
