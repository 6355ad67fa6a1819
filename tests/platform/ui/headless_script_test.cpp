// The --script option of the headless run.
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// The exit codes seen below are 0 for a good run, 1 when script lines failed while playing and 2
// when the script could not be parsed.
struct RunResult {
  int rc;
  std::string out, err;
};

RunResult RunWithScript(const TempDir& dir, const std::string& text, std::optional<int> frames = std::nullopt) {
  auto path = dir.path() / "script.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // run opens the file.
  std::ofstream(path) << text;
  GlobalOptions opts;
  opts.dataDir = (dir.path() / "data").string();
  opts.headless = true;
  opts.frames = frames;
  opts.script = path.string();
  std::ostringstream out, err;
  int rc = RunHeadless(opts, out, err);
  return {rc, out.str(), err.str()};
}

TEST(HeadlessScript, QuitEndsTheRunAtItsFrame) {
  TempDir dir;
  LogCapture log;
  // No frame limit is given, so it is the quit line that ends the run at frame 30.
  RunResult r = RunWithScript(dir, "10 key down w\n20 key up w\n30 quit\n");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("frames=30 "), std::string::npos) << r.out;
}

TEST(HeadlessScript, ABadLineStopsBeforeRunning) {
  TempDir dir;
  RunResult r = RunWithScript(dir, "10 key down w\n20 hop\n");
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("script.txt:2: unknown verb \"hop\""), std::string::npos) << r.err;
}

TEST(HeadlessScript, FailedLinesFailTheRunAndUnplayedLinesAreReported) {
  TempDir dir;
  LogCapture log;
  RunResult r = RunWithScript(dir, "5 screenshot shot.png\n50 press Start\n", 20);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(log.Contains("script.txt:1: screenshot shot.png: this run has no renderer"));
  EXPECT_NE(r.err.find("1 line(s) after the last frame were not played"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 line(s) failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ts::testing
