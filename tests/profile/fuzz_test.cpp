// Runs each libFuzzer target briefly over its seed corpus, with the -max_len that lets
// inputs reach the reader's caps. The targets are built by scripts/test.sh with the
// "fuzz" preset where clang's libFuzzer exists; without them these tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

void RunFuzzerBriefly(const char* target, const char* corpusDir, long maxLen) {
  std::filesystem::path bin = std::filesystem::path(TREADSTORM_SOURCE_DIR) / "build/fuzz" / target;
  if (!std::filesystem::exists(bin))
    GTEST_SKIP() << "no fuzzer binary at " << bin << ": build it with `cmake --preset fuzz && cmake --build --preset fuzz` (needs clang)";
  TempDir work;
  std::filesystem::create_directories(work.path() / "new");
  std::filesystem::path corpus = std::filesystem::path(TREADSTORM_SOURCE_DIR) / corpusDir;
  // New inputs go to the scratch folder (the first one); the committed corpus is only read.
  std::string cmd = bin.string() + " -max_total_time=10 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1" +
                    " -max_len=" + std::to_string(maxLen) + " -artifact_prefix=" + work.path().string() + "/ " +
                    (work.path() / "new").string() + " " + corpus.string() + " > " + (work.path() / "log.txt").string() + " 2>&1";
  int status = std::system(cmd.c_str());
  std::ifstream in(work.path() / "log.txt");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  EXPECT_NE(log.find("Done "), std::string::npos) << log;
}

// The save-file reader: a save file is at most 16 MiB; 1.1 MB reaches the string and
// array caps.
TEST(SaveReaderFuzz, RunsBrieflyOverTheSeedCorpus) { RunFuzzerBriefly("save_reader_fuzzer", "tests/profile/corpus", 1100000); }

// `save write`'s JSON: the corpus holds strings at and past the 1 MiB cap and nesting
// past the depth cap.
TEST(SaveJsonFuzz, RunsBrieflyOverTheSeedCorpus) {
  RunFuzzerBriefly("save_json_fuzzer", "tests/profile/save_json_corpus", 1100000);
}

TEST(ContentReaderFuzz, RunsBrieflyOverTheSeedCorpus) {
  RunFuzzerBriefly("content_reader_fuzzer", "tests/content/corpus", 1100000);
}

TEST(ScriptParserFuzz, RunsBrieflyOverTheSeedCorpus) {
  RunFuzzerBriefly("script_parser_fuzzer", "tests/platform/ui/script_corpus", 65536);
}

// The recording reader of `replay`: header and script lines.
TEST(RecordingParserFuzz, RunsBrieflyOverTheSeedCorpus) {
  RunFuzzerBriefly("recording_parser_fuzzer", "tests/app/recording_corpus", 65536);
}

}  // namespace
}  // namespace ts::testing
