/*
 * Checks the text scripts that drive a run, first the parser alone and then the player inside an
 * engine. ParseScript turns the whole text into commands sorted by frame, or into an error and no
 * commands at all. The commands are moved into a ScriptPlayer, which is added to the engine as a
 * system and plays each one at its frame: keys, pointer moves, presses by widget name and
 * screenshots. A line that fails while playing is kept in errors() and the later lines still run.
 */
#include "platform/ui/script_player.h"

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/selectable.h"
#include "tests/platform/ui/ui_fixture.h"

namespace ts::testing {
namespace {

TEST(ScriptParse, ReadsEveryVerbAndSortsByFrame) {
  ScriptParseResult r = ParseScript(
      "# comment\n"
      "\n"
      "120 key down w\r\n"
      "180 key up Left Shift\n"
      "200 pointer down 0.5 0.8\n"
      "205 pointer move 0.6 0.8\n"
      "210 pointer up\n"
      "211 pointer up 1 0\n"
      "  240 press Button Start  \n"
      "250 axis leftx -0.7\n"
      "300 screenshot out dir/a b.png\n"
      "0 quit\n",
      "s.txt");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.commands.size(), 10u);
  const auto& c = r.commands;
  EXPECT_EQ(c[0].verb, ScriptVerb::Quit);  // frame 0 sorts first
  // Line numbers count comments and blank lines, and survive the sorting: quit is the twelfth line
  // of the text but the first command.
  EXPECT_EQ(c[0].line, 12);
  EXPECT_EQ(c[1].verb, ScriptVerb::KeyDown);
  EXPECT_EQ(c[1].arg, "w");
  EXPECT_EQ(c[1].frame, 120u);
  // Key names are stored in lower case and may contain spaces, while widget names such as "Button
  // Start" keep their case and lose only the blanks around them.
  EXPECT_EQ(c[2].arg, "left shift");
  EXPECT_EQ(c[3].verb, ScriptVerb::PointerDown);
  EXPECT_EQ(c[3].point, (Vector2{0.5f, 0.8f}));
  // "pointer up" may leave out its position; hasPoint tells a release without one from a release
  // at a given point such as (1, 0).
  EXPECT_FALSE(c[5].hasPoint);
  EXPECT_TRUE(c[6].hasPoint);
  EXPECT_EQ(c[7].verb, ScriptVerb::Press);
  EXPECT_EQ(c[7].arg, "Button Start");
  EXPECT_EQ(c[8].arg, "leftx");
  EXPECT_FLOAT_EQ(c[8].value, -0.7f);
  EXPECT_EQ(c[9].arg, "out dir/a b.png");
}

TEST(ScriptParse, BadLinesAreErrorsNamingTheLine) {
  struct Case {
    const char* line;
    const char* expect;
  };
  // Each entry pairs a bad line with a piece of the message it must cause. Among the edge cases
  // are a frame number too large for 32 bits and "nan", which number parsers commonly accept but
  // which lies in no range.
  const Case cases[] = {
      {"120 jump", "unknown verb \"jump\""},
      {"x10 quit", "the frame must be a whole number"},
      {"-5 quit", "the frame must be a whole number"},
      {"99999999999 quit", "the frame must be a whole number"},
      {"10", "a verb must follow the frame"},
      {"10 key w", "expected \"key down NAME\""},
      {"10 key down", "a key name must follow"},
      {"10 pointer down 0.5", "expected two screen fractions"},
      {"10 pointer down 0.5 1.2", "from 0 to 1"},
      {"10 pointer move a b", "from 0 to 1"},
      {"10 pointer move nan 0", "from 0 to 1"},
      {"10 pointer up 0.5", "expected two screen fractions"},
      {"10 pointer click", "expected \"pointer down X Y\""},
      {"10 press", "a widget name must follow"},
      {"10 axis leftx", "expected \"axis NAME VALUE\""},
      {"10 axis leftx 2", "from -1 to 1"},
      {"10 screenshot", "a file name must follow"},
      {"10 quit now", "takes no arguments"},
      {"10 key down nosuchkey", "unknown key name \"nosuchkey\""},
      {"10 key up left shoe", "unknown key name \"left shoe\""},
      {"10 axis sideways 0.5", "unknown gamepad axis name \"sideways\""},
      {"10 button down z", "unknown gamepad button name \"z\""},
      {"10 button push a", "expected \"button down NAME\""},
      {"10 button up", "a gamepad button name must follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line comes third, after a good command and a comment, so the message must say 3. The
    // good commands around it must be dropped as well.
    ScriptParseResult r = ParseScript(std::string("1 key down a\n# note\n") + c.line + "\n5 quit\n", "run.txt");
    EXPECT_TRUE(r.commands.empty());
    EXPECT_NE(r.error.find("run.txt:3: "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.line), std::string::npos) << r.error;
  }
}

TEST(ScriptParse, KnownNamesOfKeysAxesAndButtonsAreAccepted) {
  // Names match without regard to case and are stored in lower case, so "DPLeft" comes back as
  // "dpleft".
  ScriptParseResult r = ParseScript("1 key down Escape\n2 key down keypad 7\n3 key down F12\n4 key down ;\n"
                                    "5 axis RightTrigger 1\n6 button down a\n7 button up DPLeft\n",
                                    "s.txt");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.commands.size(), 7u);
  EXPECT_EQ(r.commands[5].verb, ScriptVerb::ButtonDown);
  EXPECT_EQ(r.commands[6].verb, ScriptVerb::ButtonUp);
  EXPECT_EQ(r.commands[6].arg, "dpleft");
}

// A message quotes what the file holds escaped: never a raw control byte or a byte
// outside ASCII (a terminal could act on them).
TEST(ScriptParse, BadInputIsQuotedEscaped) {
  for (std::string line : {std::string("3 key down \xff\x01\"\\"), std::string("3 fly\x1b[2J"), std::string("\x80 quit")}) {
    ScriptParseResult r = ParseScript(line + "\n", "s.txt");
    ASSERT_NE(r.error, "") << line;
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    for (char c : r.error) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << r.error;
  }
  // Unprintable bytes become \x with two upper-case hex digits, and a quote gets a backslash, so
  // the quoted name still has a clear end.
  EXPECT_NE(ParseScript("3 key down \xff\x01\"\n", "s.txt").error.find("unknown key name \"\\xFF\\x01\\\"\""), std::string::npos)
      << ParseScript("3 key down \xff\x01\"\n", "s.txt").error;
}

TEST(ScriptParse, LoadReportsAMissingFile) {
  std::string error;
  // Load reports failure by returning null and filling in the message, which has to contain the
  // path.
  EXPECT_EQ(ScriptPlayer::Load("/nonexistent/dir/script.txt", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/dir/script.txt"), std::string::npos);
}

// Captures "screenshots" as the frame count at capture time.
struct FakeShots : EngineSystem, ScreenshotTaker {
  std::vector<std::pair<std::string, uint64_t>> taken;
  // BeginFrame clears this and Render sets it, so a screenshot asked for before the frame is drawn
  // is recorded with frame 0 instead of the real number.
  bool drawn = false;
  bool ok = true;
  void Render(Engine& e, float) override { drawn = true; (void)e; }
  bool TakeScreenshot(const std::string& path) override {
    taken.push_back({path, drawn ? Engine::Get().frameCount() : 0});
    return ok;
  }
  void BeginFrame(Engine&) override { drawn = false; }
};

// Writes each pointer event it receives as text, with coordinates cut to whole pixels, so that one
// comparison checks kind, order and position.
struct Held : Behaviour<Held> {
  std::vector<std::string> log;
  void OnPointerDown(const PointerEventData& e) override {
    log.push_back("down " + std::to_string(e.pointerId) + " " + std::to_string(static_cast<int>(e.position.x)) + "," +
                  std::to_string(static_cast<int>(e.position.y)));
  }
  void OnDrag(const PointerEventData& e) override {
    log.push_back("drag " + std::to_string(static_cast<int>(e.position.x)));
  }
  void OnPointerUp(const PointerEventData&) override { log.push_back("up"); }
};

using ScriptPlayerTest = UiFixture;

TEST_F(ScriptPlayerTest, PlaysInputAtItsFramesAndCapturesAfterDrawing) {
  GameObject* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  auto* b = MakeWidget("Go", canvas, {0, 0}, {50, 50})->gameObject().AddComponent<Button>();
  b->onClick.AddListener([&] { ++clicks; });
  // The right half of the screen.
  auto* held = MakeWidget("Pad", canvas, {640, 0}, {640, 720})->gameObject().AddComponent<Held>();
  auto& shots = engine->AddSystem(std::make_unique<FakeShots>());

  ScriptParseResult r = ParseScript(
      "3 press Go\n"
      "4 key down space\n"
      "5 pointer down 0.75 0.25\n"  // (960, 540) in pixels from the bottom-left
      "6 pointer move 0.8 0.25\n"
      "7 pointer up\n"
      "7 screenshot a.png\n"
      "9 press Missing\n"
      "10 quit\n",
      "t.txt");
  ASSERT_EQ(r.error, "");
  // The engine takes ownership of the player, and the reference is good only as long as the engine
  // keeps it. r.commands has been moved from and is not read again.
  auto& player = engine->AddSystem(std::make_unique<ScriptPlayer>(std::move(r.commands), "t.txt"));
  Frames(3);
  EXPECT_EQ(clicks, 1);
  Frames(1);
  EXPECT_TRUE(input->GetKeyDown("space"));
  Frames(3);
  // On the 1280 x 720 screen, x is 0.75 * 1280 = 960 and then 0.8 * 1280 = 1024. Script y runs
  // down from the top, so 0.25 becomes (1 - 0.25) * 720 = 540. Scripted pointers carry the id
  // 1000.
  EXPECT_EQ(held->log, (std::vector<std::string>{"down 1000 960,540", "drag 1024", "up"}));
  // The screenshot is due at frame 7 and must be taken after that frame's Render, or the recorded
  // number would be 0.
  EXPECT_EQ(shots.taken, (std::vector<std::pair<std::string, uint64_t>>{{"a.png", 7}}));
  EXPECT_FALSE(engine->display().quitRequested);
  // Frames 8 to 10: the press at 9 fails, and the quit at 10 is still played.
  Frames(3);
  EXPECT_TRUE(engine->display().quitRequested);
  EXPECT_TRUE(player.done());
  ASSERT_EQ(player.errors().size(), 1u);
  // The 7 is the line in the script, not the frame, which was 9.
  EXPECT_EQ(player.errors()[0], "t.txt:7: press Missing: no active widget named \"Missing\"");
  EXPECT_TRUE(log.Contains("press Missing"));
}

TEST_F(ScriptPlayerTest, ScreenshotWithoutARendererIsAnError) {
  ScriptParseResult r = ParseScript("2 screenshot out.png\n", "t.txt");
  // No system here implements ScreenshotTaker, unlike the test above, so the player has nothing to
  // pass the request to and records an error.
  auto& player = engine->AddSystem(std::make_unique<ScriptPlayer>(std::move(r.commands), "t.txt"));
  Frames(2);
  ASSERT_EQ(player.errors().size(), 1u);
  EXPECT_NE(player.errors()[0].find("t.txt:1: screenshot out.png: this run has no renderer"), std::string::npos);
}

}  // namespace
}  // namespace ts::testing
