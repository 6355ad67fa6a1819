/*
 * Records short runs through the command line, replays the recordings headless and compares the
 * two ends. Recordings left alone must exit 0 and report a match. Recordings edited so that they
 * still parse must exit 1 and name the checkpoint where the world first differs, while files that
 * cannot be read or parsed must exit 2 with a message about the cause. Most tests share one path:
 * record into the fixture's folder, read the text back, perhaps alter it, then replay it. The last
 * test runs no game and checks how a time step survives as a float and as decimal text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/recording.h"
#include "platform/files.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts {
namespace {

class ReplayTest : public ::ts::testing::AppRunTest {
 protected:
  // An unreadable file gives an empty string, so the content checks that follow fail with their
  // own message instead of an exception.
  std::string Read(const std::filesystem::path& p) { return ReadFile(p).value_or(""); }
  // Replays `file`; the exit code and output.
  std::pair<int, std::string> Replay(const std::filesystem::path& file) {
    int code = 0;
    std::string out = Run("replay --headless " + file.string(), &code);
    return {code, out};
  }
};

// Every kind of input a person's devices give, on one frame each.
constexpr const char* kMixedInput =
    "30 key down w\n"
    "50 axis leftx 0.75\n"
    "70 key up w\n"
    "80 button down a\n"
    "85 button up a\n"
    "90 mouse down 640 300\n"
    "95 mouse move 700 320.5\n"
    "100 mouse up 700 320.5\n"
    "110 touch down 0 200 150\n"
    "115 touch move 0 260 170\n"
    "120 touch up 0 260 170\n"
    "130 pointer down 0.8 0.2\n"
    "135 pointer up\n"
    "140 focus lost\n"
    "150 focus gained\n"
    "160 axis leftx 0\n"
    "170 key down d\n"
    "230 key up d\n";

TEST_F(ReplayTest, RecordingsOfEveryPilotAndFrameRateReplayToTheirOwnEnds) {
  const auto script = File("input.txt", kMixedInput);
  struct Case {
    std::string run;
  } cases[] = {
      {"--seed 4 battle --level 1 --pilot bot --max-seconds 15"},
      {"--seed 4 battle --level 1 --pilot idle --max-seconds 8"},
      {"--seed 5 battle --level 2 --pilot bot --max-seconds 10 --fps 30"},
      {"--seed 5 battle --level 2 --pilot bot --max-seconds 6 --fps 144"},
      {"--seed 6 --headless --frames 300 --script " + script.string() + " play --level 1 --pilot keyboard"},
      {"--seed 6 --script " + script.string() + " battle --level 1 --pilot bot --max-seconds 6"},
  };
  // Numbers the recordings r0.txt to r5.txt in case order. The check after the loop reads r4.txt,
  // the keyboard run, so adding or moving a case before it means changing that name too.
  int i = 0;
  for (const Case& c : cases) {
    const auto rec = dir.path() / ("r" + std::to_string(i++) + ".txt");
    int code = 0;
    std::string out = Run("--record " + rec.string() + " " + c.run, &code);
    ASSERT_EQ(code, 0) << c.run << "\n" << out;
    const std::string text = Read(rec);
    // A recording without checkpoints would have no hashes to compare along the way, so at least
    // one is required before its replay counts.
    ASSERT_NE(text.find(" hash "), std::string::npos) << c.run;
    auto [rc, replayed] = Replay(rec);
    EXPECT_EQ(rc, 0) << c.run << "\n" << replayed;
    EXPECT_NE(replayed.find("RESULT replay outcome=match"), std::string::npos) << c.run << "\n" << replayed;
    // The hash at the end is the one the recorded run printed.
    std::smatch m;
    // Compared only when the recorded run printed a hash of 16 lowercase hex digits; otherwise the
    // match line above is the whole check.
    if (std::regex_search(out, m, std::regex("hash=([0-9a-f]{16})"))) {
      EXPECT_NE(replayed.find(m[1].str()), std::string::npos) << c.run;
    }
  }
  // The mixed input reached the recording as the game got it.
  const std::string keyboard = Read(dir.path() / "r4.txt");
  // The script's "130 pointer down 0.8 0.2" is looked for as "130 touch down 1000": a pointer line
  // is recorded as the touch event it became, not in the script's own form.
  for (const char* line : {"30 key down w", "50 axis leftx 0.75", "80 button down a", "90 mouse down 640 300",
                           "115 touch move 0 260 170", "130 touch down 1000", "140 focus lost", "# pilot keyboard"})
    EXPECT_NE(keyboard.find(line), std::string::npos) << line << "\n" << keyboard.substr(0, 2000);
}

// The first checkpoint frame after `frame` in a recording.
uint64_t CheckpointAfter(const std::string& text, uint64_t frame) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    uint64_t f = 0;
    char verb[16] = {};
    // Both fields must parse, which skips header lines, since "#" is no number. The width 15
    // leaves room for the terminator in verb. A checkpoint on `frame` itself does not count, only
    // a later one.
    if (std::sscanf(line.c_str(), "%lu %15s", &f, verb) == 2 && std::string(verb) == "hash" && f > frame) return f;
  }
  return 0;
}

TEST_F(ReplayTest, AnEditedRecordingIsCaughtAtTheFirstCheckpointAfterTheEdit) {
  const auto script = File("input.txt", "100 key down w\n150 key up w\n200 key down a\n260 key up a\n");
  const auto rec = dir.path() / "rec.txt";
  int code = 0;
  Run("--record " + rec.string() + " --seed 2 --headless --frames 400 --script " + script.string() + " play --level 1", &code);
  ASSERT_EQ(code, 0);
  const std::string text = Read(rec);
  // The edits below search for this exact line; if it were missing, replace would throw instead of
  // testing anything.
  ASSERT_NE(text.find("\n100 key down w\n"), std::string::npos) << text;

  struct Edit {
    const char* what;
    std::string from, to;
    uint64_t frame;  // the edited frame
  } edits[] = {
      {"an input event one frame later", "\n100 key down w\n", "\n101 key down w\n", 101},
      {"a time step added", "\n100 key down w\n", "\n100 key down w\n170 step 0.02\n", 170},
      {"a checkpoint's hash", "", "", 0},
  };
  // An empty `from` marks the hash edit. The added step line stands right after frame 100's key
  // line, yet its divergence is expected after 170, the frame it names, not after its place in the
  // file.
  for (const Edit& e : edits) {
    std::string edited = text;
    if (e.from.empty()) {
      // Flip one digit of the third checkpoint.
      size_t at = 0;
      for (int k = 0; k < 3; ++k) at = edited.find(" hash ", at + 1);
      // " hash " is six characters long, so at + 6 is the first digit of the hash. Swapping it for
      // 0 or 1 keeps it valid hex, so the file still parses and fails in the comparison.
      char& d = edited[at + 6];
      d = d == '0' ? '1' : '0';
    } else {
      edited.replace(edited.find(e.from), e.from.size(), e.to);
    }
    const auto file = File("edited.txt", edited);
    auto [rc, out] = Replay(file);
    EXPECT_EQ(rc, 1) << e.what << "\n" << out;
    // Taken from the unedited text, so the checkpoint spacing is not written down here. The hash
    // case relies on the third checkpoint being the first one after frame 120.
    const uint64_t expect = e.from.empty() ? CheckpointAfter(text, 120) : CheckpointAfter(text, e.frame);
    // The closing " (" ends the number, so an expected 18 would not be found in 180.
    EXPECT_NE(out.find("at frame " + std::to_string(expect) + " ("), std::string::npos) << e.what << "\n" << out;
    EXPECT_NE(out.find("the recording has"), std::string::npos) << e.what << "\n" << out;
  }
  // The header's usual time step, edited.
  std::string step = text;
  // 25 is the length of the searched text. The edit turns a usual frame from 16667 into 16600
  // microseconds, so the worlds should already differ at the first checkpoint.
  step.replace(step.find("# frame_step 0.0166666675"), 25, "# frame_step 0.0166");
  auto [rc, out] = Replay(File("step.txt", step));
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("at frame " + std::to_string(CheckpointAfter(text, 0)) + " ("), std::string::npos) << out;
}

TEST_F(ReplayTest, DamagedOrForeignFilesGetAnErrorNamingTheLine) {
  const auto rec = dir.path() / "rec.txt";
  int code = 0;
  Run("--record " + rec.string() + " --seed 2 battle --level 1 --max-seconds 3", &code);
  ASSERT_EQ(code, 0);
  const std::string text = Read(rec);
  auto lines = [&](int n) {
    std::string out;
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
  };
  // Changes the first occurrence only. Text that is not found makes replace throw, so a changed
  // recording format cannot pass unnoticed as an unedited file.
  auto swap = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // The messages hold fixed line numbers: level on 3, seed on 5, profile on 9, the first
  // checkpoint on 11. A header line added or removed shifts those after it.
  struct Case {
    const char* what;
    std::string text, message;
  } cases[] = {
      {"cut short", lines(12), ":12: the recording stops here without its \"end\" line"},
      {"cut mid-line", text.substr(0, text.rfind(" end ") + 4), "expected \"end HASH\""},
      {"another version", swap("recording 1", "recording 7"), ":1: a recording of version 7"},
      {"a foreign file", "120 key down w\n", ":1: not a treadstorm recording"},
      {"empty", "", ":1: the file is empty"},
      {"an edited level", swap("# level 1", "# level one"), ":3: level must be"},
      {"an edited seed", swap("# seed 2", "# seed -2"), ":5: seed must be"},
      {"a damaged profile", swap("# profile {", "# profile {{"), ":9: profile is not valid JSON"},
      {"an edited frame", swap("\n60 hash", "\n6x0 hash"), ":11: the frame must be a whole number"},
      {"binary junk", swap("\n60 hash", "\n60 h\x01sh"), ":11: unknown verb"},
  };
  for (const Case& c : cases) {
    auto [rc, out] = Replay(File("bad.txt", c.text));
    EXPECT_EQ(rc, 2) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
  }
  auto [rc, out] = Replay(dir.path() / "missing.txt");
  EXPECT_EQ(rc, 2) << out;
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
}

// A window gives frame steps of the wall clock and its own events; both are in the
// recording, so the headless replay reaches the same end.
TEST_F(ReplayTest, AWindowedGameReplaysHeadlessToTheSameEnd) {
  ::ts::testing::XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  const auto script = File("input.txt", kMixedInput);
  const auto rec = dir.path() / "window.txt";
  int code = 0;
  const std::string run = Run("--seed 9 --frames 260 --script " + script.string() + " --record " + rec.string() +
                                  " play --level 1 --no-sound",
                              &code, ::ts::testing::WindowEnv(x.display()));
  // Looked at before the exit code, so a machine without a usable GLES window skips the test
  // instead of failing it.
  if (run.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << run;
  ASSERT_EQ(code, 0) << run;
  const std::string text = Read(rec);
  EXPECT_NE(text.find(" step "), std::string::npos) << "a window's frames are not all of the usual length";
  auto [rc, out] = Replay(rec);
  EXPECT_EQ(rc, 0) << out;
  // 260 is the recorded run's --frames, so the replay must play its full length, not just match on
  // the way.
  EXPECT_NE(out.find("RESULT replay outcome=match frames=260"), std::string::npos) << out;
}

TEST_F(ReplayTest, OnlyTheGameAndBattlesCanBeRecorded) {
  int code = 0;
  std::string out = Run("--record " + (dir.path() / "r.txt").string() + " --headless --frames 5 demo", &code);
  EXPECT_EQ(code, 2) << out;
  EXPECT_NE(out.find("only the game, play and battle runs can be recorded"), std::string::npos) << out;
  out = Run("--record " + (dir.path() / "no" / "such" / "x" / "r.txt").string() + " battle --level 1 --max-seconds 1", &code);
  EXPECT_EQ(code, 0) << out;  // the folder is made
  // A plain file stands where a folder is needed, so the folder cannot be made whatever rights the
  // user has.
  std::ofstream(dir.path() / "file") << "x";
  out = Run("--record " + (dir.path() / "file" / "r.txt").string() + " battle --level 1 --max-seconds 1", &code);
  EXPECT_EQ(code, 2) << out;
  EXPECT_NE(out.find("cannot write there"), std::string::npos) << out;
}

TEST(Recording, TimeStepsRoundTripToTheEnginesMicroseconds) {
  // The values stay below 10 seconds. From 8 to 16 seconds neighbouring floats are about 0.95
  // microseconds apart, so the nearest one is off by less than half a microsecond and rounds back;
  // from 16 seconds on the gap doubles and that no longer holds.
  for (int64_t us : {1, 999, 6944, 16667, 16666, 33333, 41667, 100000, 250001, 999999, 4'000'003, 9'999'999}) {
    const float f = RecordedStepSeconds(us);
    EXPECT_EQ(std::llround(static_cast<double>(f) * 1e6), us) << us;
    char buf[32];
    // Nine significant digits are enough to give back any float exactly, which is why the
    // comparison below is for equality and not for nearness.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    EXPECT_EQ(std::strtof(buf, nullptr), f) << buf;
  }
}

}  // namespace
}  // namespace ts
