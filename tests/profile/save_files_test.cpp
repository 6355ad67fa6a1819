// Save files on disk: backups, damaged files, faults during a save, and the save
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "app/commands.h"
#include "profile/save_json.h"
#include "profile/save_slot.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

GameProgressData Progress(int n) { return {n, n + 1}; }

SaveSlot ProgressSlot(const std::filesystem::path& p) {
  return SaveSlot(p, [](std::string_view b) { return DecodeGameProgress(b).ok(); });
}

TEST(SaveSlot, DamagedFileIsSetAsideAndTheBackupLoaded) {
  TempDir dir;
  LogCapture log;
  auto path = dir.path() / "GameProgress.gd";
  SaveSlot slot = ProgressSlot(path);
  ASSERT_TRUE(slot.Save(EncodeGameProgress(Progress(1)).bytes));
  ASSERT_TRUE(slot.Save(EncodeGameProgress(Progress(2)).bytes));  // 1 becomes the backup
  for (int round = 1; round <= 2; ++round) {
    std::ofstream(path, std::ios::binary) << "damaged";
    LoadSource src;
    auto v = slot.Load(DecodeGameProgress, &src);
    ASSERT_TRUE(v);
    EXPECT_EQ(src, LoadSource::Backup);
    EXPECT_EQ(*v, Progress(1));
    // Set aside under a new name each time, never over an older one.
    auto aside = dir.path() / (round == 1 ? "GameProgress.gd.damaged" : "GameProgress.gd.damaged-2");
    EXPECT_EQ(ReadAll(aside), "damaged");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_TRUE(log.Contains(LogLevel::Error, path.string()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "does not start with a header"));
  // The next save writes the file; the good backup stays.
  ASSERT_TRUE(slot.Save(EncodeGameProgress(Progress(3)).bytes));
  EXPECT_EQ(*DecodeGameProgress(ReadAll(slot.backupPath())).value, Progress(1));
}

TEST(SaveSlot, DamagedBackupTooGivesTheDefaults) {
  TempDir dir;
  LogCapture log;
  auto path = dir.path() / "GameProgress.gd";
  SaveSlot slot = ProgressSlot(path);
  std::ofstream(path, std::ios::binary) << "x";
  std::ofstream(slot.backupPath(), std::ios::binary) << "y";
  LoadSource src;
  EXPECT_FALSE(slot.Load(DecodeGameProgress, &src));
  EXPECT_EQ(src, LoadSource::Damaged);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "GameProgress.gd.bak.damaged"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "starting from the defaults"));
  // A missing file is simply no record, without a message.
  log.Clear();
  EXPECT_FALSE(slot.Load(DecodeGameProgress, &src));
  EXPECT_EQ(src, LoadSource::Missing);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SaveSlot, ADamagedFileNeverBecomesTheBackup) {
  TempDir dir;
  auto path = dir.path() / "GameProgress.gd";
  SaveSlot slot = ProgressSlot(path);
  ASSERT_TRUE(slot.Save(EncodeGameProgress(Progress(1)).bytes));
  ASSERT_TRUE(slot.Save(EncodeGameProgress(Progress(2)).bytes));
  SaveSlot other = ProgressSlot(path);  // knows nothing of the file on disk
  std::ofstream(path, std::ios::binary) << "garbage";
  ASSERT_TRUE(other.Save(EncodeGameProgress(Progress(3)).bytes));
  EXPECT_EQ(*DecodeGameProgress(ReadAll(slot.backupPath())).value, Progress(1));
}

// A fault at each step of a save leaves a profile that loads as the old or the new state.
TEST_F(ProfileFixture, FaultAtEachWriteStepKeepsAGoodProfile) {
  for (WriteStep step : {WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Rename}) {
    for (int saves = 0; saves < 2; ++saves) {  // with and without a backup already there
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + "/" + std::to_string(saves));
      for (const char* f : {"Inventory.gd", "Inventory.gd.bak"}) std::filesystem::remove(File(f));
      PlayerManager& pm = Restart();
      for (int i = 0; i < saves; ++i) pm.IncGold(1);
      int old = pm.inventory.gold;
      // The new file is written in full beside the old one before it replaces it.
      SetWriteFaultHook([step](WriteStep s, const std::filesystem::path& p) {
        return s == step && p.filename() == "Inventory.gd.new";
      });
      log.Clear();
      pm.IncGold(1000);
      SetWriteFaultHook(nullptr);
      EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot save"));
      int loaded = Restart().inventory.gold;
      int expectedOld = saves == 0 ? 100 : old;  // no file yet: the authored start
      EXPECT_TRUE(loaded == expectedOld || loaded == old + 1000) << loaded;
      EXPECT_FALSE(log.Contains(LogLevel::Error, "cannot load"));
      // No temporary file is left behind.
      for (const auto& e : std::filesystem::directory_iterator(dataDir()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
  }
}

// ---------------------------------------------------------------- save show / save write

struct CommandResult {
  int code;
  std::string out, err;
};

CommandResult Show(const std::filesystem::path& dir) {
  std::ostringstream out, err;
  GlobalOptions o;
  o.dataDir = dir.string();
  int code = RunSaveShow(o, out, err);
  return {code, out.str(), err.str()};
}

CommandResult Write(const std::filesystem::path& dir, const std::string& json) {
  std::istringstream in(json);
  std::ostringstream out, err;
  GlobalOptions o;
  o.dataDir = dir.string();
  int code = RunSaveWrite(o, in, out, err);
  return {code, out.str(), err.str()};
}

constexpr const char* kProfileJson = R"({
  "inventory": {"gold": 5, "gems": -7, "cards": {"zeta": 1, "alpha": 2, "Танк": 3}, "chests": [null, {"name": null, "count": 1, "level": 2}], "boosters": null},
  "garage": {"tanks": [{"id": "Tank1", "level": 1, "countCards": 0}], "selectedGarageTankId": "", "selectedPlayTankId": null},
  "progress": {"countCompleteLevels": 2147483647, "currentLevel": -2147483648}
})";

TEST(SaveCommands, WriteThenShowGivesTheSameRecords) {
  TempDir dir;
  EXPECT_EQ(Show(dir.path()).out, "{\n  \"inventory\": null,\n  \"garage\": null,\n  \"progress\": null\n}\n");
  CommandResult w = Write(dir.path(), kProfileJson);
  ASSERT_EQ(w.code, 0) << w.err;
  CommandResult s = Show(dir.path());
  ASSERT_EQ(s.code, 0) << s.err;
  EXPECT_EQ(OrderedJson::parse(s.out), OrderedJson::parse(kProfileJson));  // card order kept
  // Shown as stored: no start-up rule has run (no tanks added, selection still "").
  EXPECT_NE(s.out.find("\"selectedGarageTankId\": \"\""), std::string::npos);
}

TEST(SaveCommands, BadInputChangesNothing) {
  TempDir dir;
  ASSERT_EQ(Write(dir.path(), kProfileJson).code, 0);
  std::string before = ReadAll(dir.path() / "Inventory.gd");
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"{", "valid JSON"},
      {R"({"inventory": null, "garage": null})", "/progress"},
      {R"({"inventory": {"gold": 1, "gold": 2, "gems": 0, "cards": {}, "chests": null, "boosters": null}, "garage": null, "progress": null})", "each key once"},
      {R"({"inventory": {"gold": 2147483648, "gems": 0, "cards": {}, "chests": null, "boosters": null}, "garage": null, "progress": null})", "/inventory/gold"},
      {R"({"inventory": null, "garage": {"tanks": [{"id": 5, "level": 1, "countCards": 0}], "selectedGarageTankId": null, "selectedPlayTankId": null}, "progress": null})", "/garage/tanks/0/id"},
  };
  for (const auto& c : cases) {
    CommandResult r = Write(dir.path(), c.json);
    EXPECT_NE(r.code, 0) << c.json;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadAll(dir.path() / "Inventory.gd"), before);
  // A damaged file: show names it and fails, and touches nothing.
  std::ofstream(dir.path() / "Garage.gd", std::ios::binary) << "junk";
  CommandResult s = Show(dir.path());
  EXPECT_EQ(s.code, 1);
  EXPECT_NE(s.err.find("Garage.gd"), std::string::npos);
  EXPECT_EQ(ReadAll(dir.path() / "Garage.gd"), "junk");
}

TEST(SaveCommands, AFailedWriteLeavesTheOldFiles) {
  TempDir dir;
  ASSERT_EQ(Write(dir.path(), kProfileJson).code, 0);
  std::string inv = ReadAll(dir.path() / "Inventory.gd"), gar = ReadAll(dir.path() / "Garage.gd");
  SetWriteFaultHook([](WriteStep s, const std::filesystem::path& p) { return s == WriteStep::Rename && p.filename() == "GameProgress.gd.new"; });
  std::string changed = R"({"inventory": {"gold": 1, "gems": 1, "cards": {}, "chests": null, "boosters": null},
    "garage": {"tanks": null, "selectedGarageTankId": null, "selectedPlayTankId": null},
    "progress": {"countCompleteLevels": 0, "currentLevel": 1}})";
  CommandResult r = Write(dir.path(), changed);
  SetWriteFaultHook(nullptr);
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(ReadAll(dir.path() / "Inventory.gd"), inv);
  EXPECT_EQ(ReadAll(dir.path() / "Garage.gd"), gar);
}

// Input no save could hold is refused before it is built: numbers out of range, nesting
// past the cap (it used to overflow the stack), strings longer than a save file stores.
TEST(SaveCommands, InputPastTheCapsIsRefused) {
  TempDir dir;
  std::string progress = R"("progress": {"countCompleteLevels": 0, "currentLevel": 1})";
  auto garageWith = [&](const std::string& selected) {
    return R"({"inventory": null, "garage": {"tanks": null, "selectedGarageTankId": ")" + selected +
           R"(", "selectedPlayTankId": null}, )" + progress + "}";
  };
  struct Case {
    std::string json;
    const char* message;
  } cases[] = {
      {R"({"inventory": {"gold": 1e400, "gems": 0, "cards": {}, "chests": null, "boosters": null}, "garage": null, )" + progress + "}",
       "number overflow"},
      {std::string(200000, '[') + std::string(200000, ']'), "nested at most 32 deep"},
      {R"({"inventory": null, "garage": null, "progress": )" + std::string(40, '[') + std::string(40, ']') + "}",
       "at /progress/0/0/0"},
      {garageWith(std::string((1u << 20) + 1, 'a')), "at /garage/selectedGarageTankId: expected a string of at most 1048576 bytes"},
      {R"({"inventory": {"gold": 0, "gems": 0, "cards": {")" + std::string((1u << 20) + 1, 'k') +
           R"(": 1}, "chests": null, "boosters": null}, "garage": null, )" + progress + "}",
       "at /inventory/cards: expected a key of at most 1048576 bytes"},
  };
  for (const auto& c : cases) {
    CommandResult r = Write(dir.path(), c.json);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 300);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // At the cap itself: written, and it loads.
  CommandResult w = Write(dir.path(), garageWith(std::string(1u << 20, 'a')));
  ASSERT_EQ(w.code, 0) << w.err;
  EXPECT_EQ(Show(dir.path()).code, 0);
}

// Standard input is read up to the cap and no further.
TEST(SaveCommands, EndlessInputStopsAtTheCap) {
  struct Endless : std::streambuf {
    char buf[4096];
    size_t served = 0;
    int underflow() override {
      std::fill(std::begin(buf), std::end(buf), ' ');
      served += sizeof buf;
      setg(buf, buf, buf + sizeof buf);
      return ' ';
    }
  } endless;
  std::istream in(&endless);
  TempDir dir;
  std::ostringstream out, err;
  GlobalOptions o;
  o.dataDir = dir.path().string();
  EXPECT_EQ(RunSaveWrite(o, in, out, err), 1);
  EXPECT_NE(err.str().find("at most 67108864 bytes"), std::string::npos) << err.str();
  EXPECT_LE(endless.served, SaveJsonLimits::kMaxInputBytes + (1u << 17));
}

// The writer refuses what its own reader would refuse, so a file it writes always loads.
TEST(SaveCodec, WriterRefusesWhatTheReaderRefuses) {
  GarageData g;
  g.selectedGarageTankId = std::string(nrbf::Limits::kMaxStringBytes + 1, 'x');
  Encoded e = EncodeGarage(g);
  EXPECT_FALSE(e.ok());
  EXPECT_TRUE(e.bytes.empty());
  EXPECT_NE(e.error.find("exceeds the cap"), std::string::npos) << e.error;
  g.selectedGarageTankId = std::string(nrbf::Limits::kMaxStringBytes, 'x');
  EXPECT_TRUE(EncodeGarage(g).ok());
  InventoryData inv;
  inv.cards->AppendNew("twice", 1);
  inv.cards->AppendNew("twice", 2);  // a map the reader would refuse
  EXPECT_FALSE(EncodeInventory(inv).ok());
}

// A file `save write` cannot read is kept aside, not overwritten.
TEST(SaveCommands, WriteOverADamagedFileKeepsItAside) {
  TempDir dir;
  std::ofstream(dir.path() / "Garage.gd", std::ios::binary) << "junk";
  CommandResult w = Write(dir.path(), kProfileJson);
  ASSERT_EQ(w.code, 0) << w.err;
  EXPECT_EQ(ReadAll(dir.path() / "Garage.gd.damaged"), "junk");
  EXPECT_TRUE(DecodeGarage(ReadAll(dir.path() / "Garage.gd")).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Garage.gd.bak"));
}

// Whatever is not a save file or a folder is an error naming the path, not "no save".
TEST(SaveCommands, ShowRefusesLinksToNothingLoopsAndAFileAsTheFolder) {
  namespace fs = std::filesystem;
  TempDir dir;
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> make;  // returns the data folder
    const char* message;
  } cases[] = {
      {"dangling link", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "Inventory.gd"); return d; }, "symbolic link to a missing file"},
      {"link loop", [](const fs::path& d) { fs::create_symlink(d / "Garage.gd", d / "Garage.gd"); return d; }, "Garage.gd"},
      {"folder as a save file", [](const fs::path& d) { fs::create_directory(d / "GameProgress.gd"); return d; }, "is a folder, not a file"},
      {"file as the data folder", [](const fs::path& d) { std::ofstream(d / "f") << "x"; return d / "f"; }, "it is not a folder"},
      {"path through a file", [](const fs::path& d) { std::ofstream(d / "f") << "x"; return d / "f" / "sub"; }, "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path sub = dir.path() / c.name;
    fs::create_directories(sub);
    fs::path data = c.make(sub);
    CommandResult r = Show(data);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(data.string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A folder that does not exist yet is simply no save.
  EXPECT_EQ(Show(dir.path() / "new").code, 0);
}

TEST(SaveCommands, CommandLine) {
  TempDir dir;
  std::string bin = TREADSTORM_BINARY;
  std::string cmd = "printf '%s' '{\"inventory\":null,\"garage\":null,\"progress\":{\"countCompleteLevels\":3,\"currentLevel\":4}}' | " +
                    bin + " save write --data-dir " + dir.path().string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(*DecodeGameProgress(ReadAll(dir.path() / "GameProgress.gd")).value, (GameProgressData{3, 4}));
  EXPECT_NE(std::system((bin + " save write --data-dir " + dir.path().string() + " </dev/null 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace ts::testing
