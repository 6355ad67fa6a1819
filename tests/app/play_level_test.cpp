// End to end: `treadstorm play` headless with input scripts, checked from its RESULT line;
// bad flags and bad content; and one windowed run on a private X server whose two
// screenshots show the hero, the battle screen and a shot.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <map>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

std::map<std::string, std::string> ResultOf(const std::string& out) { return ResultKeys(out, "play"); }
float F(const std::map<std::string, std::string>& kv, const char* key) { return static_cast<float>(ResultNumber(kv, key)); }
ExecResult Play(const std::string& args, const std::string& env = "") { return RunTreadstorm("play " + args, env); }

// Hold w, then d, then push the stick left: each stage moves the hero its own way.
TEST(PlayLevel, ScriptedDrivingMovesTheHeroAndShotsHurtTheDummies) {
  TempDir dir;
  const std::string script = WriteText(dir, "drive.txt",
                                         "10 key down w\n"
                                         "70 key up w\n"
                                         "80 key down d\n"
                                         "140 key up d\n"
                                         "150 axis leftx -1\n"
                                         "210 axis leftx 0\n");
  std::string common = "--level 1 --tank Tank1 --dummies 6 --headless --seed 7 --data-dir " + dir.path().string() +
                       " --script " + script;
  ExecResult start = Play(common + " --frames 5");
  ExecResult afterW = Play(common + " --frames 75");
  ExecResult afterD = Play(common + " --frames 145");
  ExecResult afterStick = Play(common + " --frames 240");
  for (const ExecResult* r : {&start, &afterW, &afterD, &afterStick}) ASSERT_EQ(r->code, 0) << r->out;
  auto s = ResultOf(start.out), w = ResultOf(afterW.out), d = ResultOf(afterD.out), a = ResultOf(afterStick.out);
  ASSERT_EQ(s["level"], "1");
  ASSERT_EQ(s["tank"], "Tank1");
  EXPECT_EQ(a["frames"], "240");

  EXPECT_GT(F(w, "hero_z") - F(s, "hero_z"), 3) << "w drives up the screen (+z)\n" << afterW.out;
  EXPECT_NEAR(F(w, "hero_x"), F(s, "hero_x"), 0.3f);
  EXPECT_GT(F(d, "hero_x") - F(w, "hero_x"), 3) << "d drives right (+x)\n" << afterD.out;
  EXPECT_LT(F(a, "hero_x") - F(d, "hero_x"), -3) << "the stick pushed left drives -x\n" << afterStick.out;

  EXPECT_GT(F(a, "shots"), 0);
  EXPECT_EQ(F(a, "dummy_health_start"), 6 * 300.0f);
  EXPECT_LT(F(a, "dummy_health"), F(a, "dummy_health_start")) << "shots lowered the dummies' health\n" << afterStick.out;
  EXPECT_LE(F(a, "hero_energy"), 200);
  EXPECT_EQ(F(a, "hero_health"), 50);
  EXPECT_EQ(F(a, "enemies"), F(a, "dummies"));

  ExecResult again = Play(common + " --frames 240");
  EXPECT_EQ(ResultOf(again.out), a) << "the same seed and script give the same run";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Garage.gd")) << "a run of play saves nothing";
}

// The same wish through the on-screen joystick: a finger (the script's pointer) lands
// on the left of the screen and drags up.
TEST(PlayLevel, DraggingTheOnScreenJoystickDrivesTheHero) {
  TempDir dir;
  const std::string script = WriteText(dir, "drag.txt",
                                         "10 pointer down 0.2 0.7\n"
                                         "12 pointer move 0.2 0.55\n"
                                         "70 pointer up\n");
  std::string common = "--level 1 --tank Tank1 --headless --data-dir " + dir.path().string() + " --script " + script;
  auto before = ResultOf(Play(common + " --frames 11").out);
  ExecResult r = Play(common + " --frames 70");
  auto after = ResultOf(r.out);
  EXPECT_GT(F(after, "hero_z") - F(before, "hero_z"), 3) << r.out;
  EXPECT_NEAR(F(after, "hero_x"), F(before, "hero_x"), 0.3f) << r.out;
}

TEST(PlayLevel, BadLevelOrTankNamesTheValidChoicesAndWritesNothing) {
  TempDir dir;
  const std::filesystem::path data = dir.path() / "data";
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--level 0", "--level 0: no such level; levels are 1 to 20"},
      {"--level 21", "--level 21: no such level; levels are 1 to 20"},
      {"--level 1 --tank Tank99", "--tank Tank99: no such tank; tanks are Tank1, Tank2, Tank3"},
      {"--level 1 --dummies -3", "--dummies -3: must be 0 to 200"},
  };
  for (const Case& c : cases) {
    ExecResult r = Play(std::string(c.args) + " --headless --frames 10 --data-dir " + data.string());
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("RESULT play"), std::string::npos) << c.args;
    EXPECT_FALSE(std::filesystem::exists(data)) << c.args << ": nothing written";
  }
}

TEST(PlayLevel, BrokenContentStopsBothContentCheckAndPlayWithFileAndPath) {
  TempDir dir;
  std::filesystem::copy(std::string(TREADSTORM_SOURCE_DIR) + "/data", dir.path() / "content",
                        std::filesystem::copy_options::recursive);
  const std::string env = "TREADSTORM_CONTENT_DIR=" + (dir.path() / "content").string();
  struct Case {
    const char* file;
    std::function<void(nlohmann::json&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"heroes.json", [](auto& j) { j["heroes"][0]["gun"] = "Peashooter"; },
       "heroes.json: at /heroes/0/gun: expected a gun id"},
      {"heroes.json", [](auto& j) { j["heroes"][0]["params"]["startMoveSpeed"] = -7.5; },
       "heroes.json: at /heroes/0/params/startMoveSpeed: expected a number in 0..100, found -7.5"},
      {"levels/Level3.json", [](auto& j) { j["arena"] = 3; }, "levels/Level3.json: at /arena: expected"},
      {"battle.json", [](auto& j) { j["dummy"]["health"] = -300; }, "battle.json: at /dummy/health"},
  };
  for (const Case& c : cases) {
    std::filesystem::path file = dir.path() / "content" / c.file;
    const std::string original = ReadFile(file).value_or("");
    nlohmann::json j = nlohmann::json::parse(original);
    c.damage(j);
    std::ofstream(file) << j.dump(2);

    ExecResult check = RunTreadstorm("content check", env);
    EXPECT_EQ(check.code, 1) << check.out;
    EXPECT_NE(check.out.find(c.message), std::string::npos) << check.out;
    ExecResult play = Play("--level 3 --headless --frames 5 --data-dir " + (dir.path() / "saves").string(), env);
    EXPECT_NE(play.code, 0);
    EXPECT_NE(play.out.find(c.message), std::string::npos) << play.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "saves"));
    std::ofstream(file) << original;
  }
}

// Rectangles below are in pixels from the bottom-left corner.
// The window at 1280x720: the hero in the middle of the screen with its green health
// bar, the enemy counter at the top, the joystick at the bottom left, and a shot on its
// way between the two screenshots.
TEST(PlayLevel, WindowShowsTheHeroTheBattleScreenAndAShot) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  const std::string a = (dir.path() / "a.png").string(), b = (dir.path() / "b.png").string();
  const std::string script = WriteText(dir, "shots.txt",
                                         "5 key down w\n"
                                         "40 key up w\n"
                                         "60 screenshot " + a + "\n"
                                         "63 screenshot " + b + "\n"
                                         "64 quit\n");
  ExecResult r = Play("--level 1 --tank Tank1 --dummies 8 --seed 5 --no-sound --data-dir " + (dir.path() / "d").string() +
                          " --script " + script,
                      WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  auto kv = ResultOf(r.out);
  ASSERT_EQ(kv["frames"], "64") << r.out;
  EXPECT_GT(F(kv, "shots"), 0) << r.out;

  PngImage first(a), second(b);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  ASSERT_EQ(first.width(), 1280);
  ASSERT_EQ(first.height(), 720);

  // The hero near the middle (the camera leans towards its target): its bright green
  // health bar above the tank.
  auto green = [](Rgb p) { return p.g > 170 && p.g > p.r + 60 && p.g > p.b + 60; };
  EXPECT_GT(first.CountInRect(480, 360, 320, 160, green), 150) << "the hero's health bar";
  // The hero's body (green, darker than the bar) around the centre.
  auto hull = [](Rgb p) { return p.g > 90 && p.g > p.r + 25 && p.g > p.b + 40 && p.g < 200; };
  EXPECT_GT(first.CountInRect(480, 280, 320, 160, hull), 300) << "the hero tank";
  // The enemy counter: a dark panel with yellow digits at the top centre.
  auto yellow = [](Rgb p) { return p.r > 200 && p.g > 170 && p.b < 140; };
  EXPECT_GT(first.CountInRect(560, 640, 160, 70, yellow), 20) << "the enemy counter's number";
  // The floating joystick at rest: a light disc at the bottom left.
  Rgb knob = first.AtBottomLeft(210, 190), beside = first.AtBottomLeft(420, 190);
  EXPECT_GT(knob.r + knob.g + knob.b, beside.r + beside.g + beside.b + 120) << "the joystick's knob";
  // A shot: the two frames differ, most of all near the hero and its targets, and some
  // bright projectile or muzzle pixels show.
  EXPECT_GT(first.DiffInRect(second, 0, 90, 1280, 540), 30) << "something moves between the shots";
  auto bright = [](Rgb p) { return p.r > 230 && p.g > 180 && p.b < 150; };
  EXPECT_GT(first.CountInRect(0, 90, 1280, 540, bright) + second.CountInRect(0, 90, 1280, 540, bright), 3)
      << "a projectile or muzzle flash";
}

// The shield skill as the player sees it: a light blue ring and glow around the hero
// while it runs, none before. Level 2 shows the second skill button.
TEST(PlayLevel, WindowShowsTheShieldAroundTheHeroWhileItRuns) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  const std::string a = (dir.path() / "a.png").string(), b = (dir.path() / "b.png").string();
  const std::string script = WriteText(dir, "shield.txt",
                                         "30 screenshot " + a + "\n"
                                         "40 press ButtonSkill2\n"
                                         "90 screenshot " + b + "\n"
                                         "91 quit\n");
  ExecResult r = Play("--level 2 --tank Tank1 --seed 5 --no-sound --data-dir " + (dir.path() / "d").string() +
                          " --script " + script,
                      WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(F(ResultOf(r.out), "skills"), 1) << r.out;
  PngImage before(a), during(b);
  ASSERT_TRUE(before.ok()) << before.error();
  ASSERT_TRUE(during.ok()) << during.error();
  // Around the hero at the middle of the screen, below its bars.
  auto shield = [](Rgb p) { return p.b > 150 && p.b > p.r + 40 && p.g > p.r + 20; };
  const int shieldBefore = before.CountInRect(500, 230, 280, 200, shield);
  const int shieldDuring = during.CountInRect(500, 230, 280, 200, shield);
  EXPECT_LT(shieldBefore, 600) << "only the energy bar is blue before";
  EXPECT_GT(shieldDuring, shieldBefore + 1500) << "the shield shows around the hero: " << shieldBefore << " -> " << shieldDuring;
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// The wave progress bar under the level's name mid-battle: a yellow fill from its left
// end and bright markers (green to red) at the ends of level 1's three waves (40, 43
// and 46 s).
TEST(PlayLevel, WindowShowsTheWaveProgressBarWithItsMarkers) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  const char* keep = std::getenv("TS_KEEP_SCREENSHOT");
  const std::string a = keep ? std::string(keep) : (dir.path() / "a.png").string();
  // The plain game (whole 1/60 s frames): battle, fight, then long steps into wave 1.
  std::ostringstream lines;
  lines << "310 press ButtonBattle\n350 press ButtonPlay\n";
  for (int f = 500; f < 700; ++f) lines << f << " step 0.1\n";
  lines << "720 screenshot " << a << "\n721 quit\n";
  const std::string script = WriteText(dir, "bar.txt", lines.str());
  ExecResult r = RunTreadstorm("--pilot idle --no-sound --no-vsync --seed 5 --data-dir " + (dir.path() / "d").string() +
                                   " --script " + script,
                               WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  PngImage shot(a);
  ASSERT_TRUE(shot.ok()) << shot.error();
  // The bar: 214 x 10 at the top centre, 41 to 51 from the top (rows counted from the
  // bottom here).
  auto yellow = [](Rgb p) { return p.r > 220 && p.g > 190 && p.b < 150; };
  auto bright = [](Rgb p) { return p.r + p.g + p.b > 420; };
  const int left = 533, width = 214, bottom = 720 - 53, height = 14;
  const int filled = shot.CountInRect(left, bottom, 50, height, yellow);
  const int beyond = shot.CountInRect(left + 110, bottom, 90, height, yellow);
  EXPECT_GT(filled, 100) << "the first wave's part fills";
  EXPECT_LT(beyond, filled / 4) << "later waves' parts do not yet";
  const float ends[] = {40.0f / 129, 83.0f / 129};
  for (float f : ends) {
    const int cx = left + static_cast<int>(f * width);
    EXPECT_GT(shot.CountInRect(cx - 8, bottom - 2, 16, height + 4, bright), 40) << "a marker at " << f;
  }
}

}  // namespace
}  // namespace ts::testing
