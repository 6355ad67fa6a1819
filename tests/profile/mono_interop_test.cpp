// Both directions against the standard BinaryFormatter, run under Mono: files it writes
// load here with the same content, and files written here load there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "profile/save_codec.h"
#include "profile/save_json.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Both tools must be found: the && makes the shell return a nonzero status if either is missing.
bool HaveMono() { return std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") == 0; }

// Reads the command's standard output to its end and only then waits for it with pclose. Callers
// add 2>&1 to get error text in the same string. The status is -1 if the pipe cannot be opened,
// otherwise the raw wait status, where 0 means a normal exit with code 0.
std::string RunCommand(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

class MonoInterop : public ::testing::Test {
 protected:
  // Runs before each test, so the program is compiled anew into that test's own folder. A skip or
  // a failed assertion here keeps the test body from running.
  void SetUp() override {
    if (!HaveMono()) GTEST_SKIP() << "Mono (mcs, mono) is not installed: run scripts/setup.sh for the interoperability tests";
    // The assembly is named after the library the save files name.
    std::string src = std::string(TREADSTORM_SOURCE_DIR) + "/tests/profile/mono/SaveInterop.cs";
    int st = 0;
    std::string out = RunCommand("mcs -nologo -out:" + (dir.path() / "Treadstorm.exe").string() + " " + src + " 2>&1", &st);
    ASSERT_EQ(st, 0) << out;
  }
  std::string Mono(const std::string& args, int* st) {
    return RunCommand("mono " + (dir.path() / "Treadstorm.exe").string() + " " + args + " 2>&1", st);
  }
  TempDir dir;
};

// Splits at newlines and drops text after the last one: "a\nb\nc" gives a and b. The reader
// program must therefore end its third line with a newline, or the size checks of 3 fail.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = s.find('\n', start)) != std::string::npos; start = p + 1) out.push_back(s.substr(start, p - start));
  return out;
}

TEST_F(MonoInterop, FilesOfTheStandardFormatterLoadWithTheSameContent) {
  int st = 0;
  // The program writes its files with the set's name in front, such as typical.Inventory.gd. The
  // loop below copies them to the plain names that both readers open.
  std::string out = Mono("write " + dir.path().string(), &st);
  ASSERT_EQ(st, 0) << out;
  for (const char* set : {"typical", "fresh"}) {
    SCOPED_TRACE(set);
    // Let Mono read back its own files and print them; ours must match.
    for (const char* name : {"Inventory.gd", "Garage.gd", "GameProgress.gd"}) {
      std::filesystem::path from = dir.path() / (std::string(set) + "." + name);
      // A set may lack a file; the typical one then stands in, so three files are there to read.
      if (!std::filesystem::exists(from)) std::filesystem::copy_file(dir.path() / (std::string("typical.") + name), from);
      // The second set finds the first one's files under the plain names, and copy_file would
      // throw without the overwrite option.
      std::filesystem::copy_file(from, dir.path() / name, std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<std::string> mono = Lines(Mono("read " + dir.path().string(), &st));
    ASSERT_EQ(st, 0);
    ASSERT_EQ(mono.size(), 3u);
    auto inv = DecodeInventory(ReadAll(dir.path() / "Inventory.gd"));
    auto gar = DecodeGarage(ReadAll(dir.path() / "Garage.gd"));
    auto pro = DecodeGameProgress(ReadAll(dir.path() / "GameProgress.gd"));
    ASSERT_TRUE(inv.ok() && gar.ok() && pro.ok());
    EXPECT_EQ(OrderedJson::parse(mono[0]), ToJson(*inv.value));
    EXPECT_EQ(OrderedJson::parse(mono[1]), ToJson(*gar.value));
    EXPECT_EQ(OrderedJson::parse(mono[2]), ToJson(*pro.value));
  }
}

TEST_F(MonoInterop, FilesWrittenHereLoadInTheStandardFormatter) {
  InventoryData inv;
  inv.gold = INT32_MIN;
  inv.gems = 7;
  for (int i = 0; i < 120; ++i) inv.cards->Set("t" + std::to_string(i), i - 60);
  // Six characters but eleven bytes in UTF-8, which shows up a string length counted in characters
  // instead of bytes.
  inv.cards->Set("Танк-α", INT32_MAX);
  inv.chests.emplace();
  inv.chests->push_back(MakeBox(ChestData{std::string("Drop"), 3, 2}));
  inv.chests->push_back(Box<ChestData>());
  inv.chests->push_back(MakeBox(ChestData{std::string("Drop"), -2, 2}));
  // A run of 270 nulls is more than a one-byte count can hold, so the format needs its record with
  // a 32-bit count. The lone null above covers the short case.
  for (int i = 0; i < 270; ++i) inv.chests->push_back(Box<ChestData>());
  inv.chests->push_back(MakeBox(ChestData{std::nullopt, 0, 0}));
  GarageData gar;
  gar.tanks.emplace();
  for (int i = 0; i < 50; ++i) gar.tanks->push_back(MakeBox(TankSavedData{"Tank" + std::to_string(i), i % 4, 0}));
  gar.tanks->push_back(Box<TankSavedData>());
  gar.selectedGarageTankId = "Tank3";
  gar.selectedPlayTankId = std::nullopt;
  GameProgressData pro{19, 20};

  InventoryData emptyInv;  // a map without entries: three dictionary members
  GarageData emptyGar;
  // Round 0 writes the filled records and round 1 the default ones over them; the progress is the
  // same in both.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const InventoryData& i = round ? emptyInv : inv;
    const GarageData& g = round ? emptyGar : gar;
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "Inventory.gd", EncodeInventory(i).bytes));
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "Garage.gd", EncodeGarage(g).bytes));
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "GameProgress.gd", EncodeGameProgress(pro).bytes));
    int st = 0;
    std::string out = Mono("read " + dir.path().string(), &st);
    ASSERT_EQ(st, 0) << out;
    std::vector<std::string> mono = Lines(out);
    ASSERT_EQ(mono.size(), 3u) << out;
    EXPECT_EQ(OrderedJson::parse(mono[0]), ToJson(i));
    EXPECT_EQ(OrderedJson::parse(mono[1]), ToJson(g));
    EXPECT_EQ(OrderedJson::parse(mono[2]), ToJson(pro));
  }
}

}  // namespace
}  // namespace ts::testing
