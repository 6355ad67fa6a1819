// Runs the save reader's libFuzzer target briefly over the seed corpus. The target is
// built by scripts/test.sh with the "fuzz" preset where clang's libFuzzer exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

TEST(SaveReaderFuzz, RunsBrieflyOverTheSeedCorpus) {
  std::filesystem::path bin = std::filesystem::path(TREADSTORM_SOURCE_DIR) / "build/fuzz/save_reader_fuzzer";
  if (!std::filesystem::exists(bin))
    GTEST_SKIP() << "no fuzzer binary at " << bin << ": build it with `cmake --preset fuzz && cmake --build --preset fuzz` (needs clang)";
  TempDir work;
  std::filesystem::create_directories(work.path() / "new");
  std::filesystem::path corpus = std::filesystem::path(TREADSTORM_SOURCE_DIR) / "tests/profile/corpus";
  // New inputs go to the scratch folder (the first one); the committed corpus is only read.
  std::string cmd = bin.string() + " -max_total_time=10 -timeout=5 -rss_limit_mb=2048 -print_final_stats=1" +
                    " -artifact_prefix=" + work.path().string() + "/ " + (work.path() / "new").string() + " " +
                    corpus.string() + " > " + (work.path() / "log.txt").string() + " 2>&1";
  int status = std::system(cmd.c_str());
  std::ifstream in(work.path() / "log.txt");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  EXPECT_NE(log.find("Done "), std::string::npos) << log;
}

}  // namespace
}  // namespace ts::testing
