// End to end: the plain game from its splash. The loop bot plays headless through the
// first levels (won levels and loot reach the save files); bad flags; no display; and a
// scripted windowed run on a private X server that presses the documented names through
// splash -> menu -> battle -> pause -> resume -> game over -> menu, each screen checked
// from a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

std::map<std::string, std::string> ResultOf(const std::string& out) { return ResultKeys(out, "game"); }
int I(const std::map<std::string, std::string>& kv, const char* key) { return static_cast<int>(ResultNumber(kv, key)); }

TEST(Game, TheBotPlaysTheLoopFromTheSplashAndTheWinsAndLootAreSaved) {
  TempDir dir;
  const std::string data = " --data-dir " + dir.path().string();
  ExecResult r = RunTreadstorm("--headless --pilot bot --seconds 900 --seed 3" + data);
  ASSERT_EQ(r.code, 0) << r.out;
  auto kv = ResultOf(r.out);
  ASSERT_FALSE(kv.empty()) << r.out;
  EXPECT_EQ(I(kv, "frames"), 54000);
  EXPECT_GE(I(kv, "levels_won"), 2) << r.out;
  EXPECT_GE(I(kv, "chests_opened"), 1) << r.out;
  EXPECT_EQ(I(kv, "current_level"), 1 + I(kv, "levels_won")) << "each win moved the current level on";
  // Between battles it spent its winnings in the garage; the garage file says the same.
  EXPECT_GE(I(kv, "upgrades"), 1) << r.out;
  EXPECT_GE(I(kv, "best_tank_level"), 2) << r.out;
  EXPECT_EQ(I(kv, "purchases"), 0) << "a free player buys nothing";

  ExecResult save = RunTreadstorm("save show" + data);
  ASSERT_EQ(save.code, 0) << save.out;
  nlohmann::json j = nlohmann::json::parse(save.out.substr(save.out.find('{')));
  EXPECT_GE(j["progress"]["countCompleteLevels"].get<int>(), 2) << save.out;
  EXPECT_EQ(j["progress"]["currentLevel"].get<int>(), I(kv, "current_level"));
  // The chests' loot: cards beside the gold and gems, and the numbers the run reported.
  EXPECT_FALSE(j["inventory"]["cards"].empty()) << save.out;
  EXPECT_EQ(j["inventory"]["gold"].get<int>(), I(kv, "gold"));
  EXPECT_EQ(j["inventory"]["gems"].get<int>(), I(kv, "gems"));
  int owned = 0, best = 0;
  for (const auto& t : j["garage"]["tanks"])
    if (t["level"].get<int>() > 0) {
      ++owned;
      best = std::max(best, t["level"].get<int>());
    }
  EXPECT_EQ(owned, I(kv, "tanks_owned"));
  EXPECT_EQ(best, I(kv, "best_tank_level"));
}

// The whole loop as a recording: the bot's run and a scripted run of the person's input
// (presses and keys) both replay to the same last frame and world hash.
TEST(Game, ARecordedRunReplaysToTheSameEnd) {
  TempDir dir;
  const std::string script =
      WriteText(dir, "s.txt", "300 press ButtonBattle\n330 press ButtonPlay\n480 key down a\n560 key up a\n").string();
  struct Case {
    const char* name;
    std::string args;
  };
  for (const Case& c : {Case{"bot", "--pilot bot --seconds 80"}, Case{"script", "--frames 900 --script " + script}}) {
    SCOPED_TRACE(c.name);
    const std::string rec = (dir.path() / (std::string(c.name) + ".rec")).string();
    ExecResult run = RunTreadstorm("--headless --seed 5 " + c.args + " --record " + rec + " --data-dir " +
                                   (dir.path() / c.name).string());
    ASSERT_EQ(run.code, 0) << run.out;
    auto kv = ResultOf(run.out);
    ExecResult replay = RunTreadstorm("replay --headless " + rec);
    ASSERT_EQ(replay.code, 0) << replay.out;
    EXPECT_NE(replay.out.find("RESULT replay outcome=match frames=" + kv["frames"]), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find("hash=" + kv["hash"]), std::string::npos) << replay.out << "\n" << run.out;
  }
}

TEST(Game, BadFlagsAreRefusedWithTheValidChoices) {
  TempDir dir;
  ExecResult r = RunTreadstorm("--headless --pilot keyboard --frames 5 --data-dir " + dir.path().string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("pilots are bot and idle"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "GameProgress.gd"));
}

// A level whose scene does not exist: the check names the file and the JSON path, and the
// game does not start on it (nothing is written to the data folder).
TEST(Game, ALevelNamingAMissingSceneStopsTheGameAtTheContentCheck) {
  TempDir content, data;
  std::filesystem::copy(std::string(TREADSTORM_SOURCE_DIR) + "/data", content.path(),
                        std::filesystem::copy_options::recursive);
  const std::filesystem::path levels = content.path() / "levels.json";
  std::string text = ReadFile(levels).value_or("");
  const std::string from = "\"nameScene\": \"Level2\"";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "\"nameScene\": \"Level2b\"");
  std::ofstream(levels) << text;
  const std::string env = "TREADSTORM_CONTENT_DIR=" + content.path().string();
  const char* expected = "levels.json: at /levels/1/nameScene: expected a level scene file levels/Level2b.json";
  ExecResult check = RunTreadstorm("content check", env);
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find(expected), std::string::npos) << check.out;
  ExecResult game = RunTreadstorm("--headless --pilot bot --frames 60 --data-dir " + data.path().string(), env);
  EXPECT_EQ(game.code, 1);
  EXPECT_NE(game.out.find(expected), std::string::npos) << game.out;
  EXPECT_EQ(game.out.find("RESULT game"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

TEST(Game, WithoutADisplayItSaysSoAndRunsHeadless) {
  TempDir dir;
  ExecResult r = RunTreadstorm("--frames 400 --pilot idle --data-dir " + dir.path().string(), "env -u DISPLAY -u WAYLAND_DISPLAY");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no display available"), std::string::npos) << r.out;
  auto kv = ResultOf(r.out);
  EXPECT_EQ(I(kv, "frames"), 400) << r.out;
  EXPECT_EQ(I(kv, "current_level"), 1);
}

// Rectangles in pixels from the bottom-left corner of a 1280 x 720 window.
TEST(Game, AScriptedWindowedRunGoesThroughEveryScreenOfTheLoop) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  const std::string data = (dir.path() / "d").string();
  // The last level, where an idle hero falls within a minute of battle. Its turret still
  // fires by itself, and a kill that levels it up opens the perk window, which pauses the
  // battle for good with nobody to choose: the seed is one where the hero falls first
  // (with today's waves seeds 3 and 6 level up).
  ExecResult w = Exec("echo '{\"inventory\": null, \"garage\": null, \"progress\": {\"countCompleteLevels\": 19, "
                      "\"currentLevel\": 20}}' | " + Treadstorm("save write --data-dir " + data));
  ASSERT_EQ(w.code, 0) << w.out;
  auto shot = [&](const char* name) { return (dir.path() / (std::string(name) + ".png")).string(); };
  std::ostringstream script;
  script << "120 screenshot " << shot("splash") << "\n"
         << "300 screenshot " << shot("menu") << "\n"
         << "310 press ButtonBattle\n"
         << "340 screenshot " << shot("pregame") << "\n"
         << "350 press ButtonPlay\n"
         << "500 screenshot " << shot("battle") << "\n"
         << "510 press ButtonPause\n"
         << "540 screenshot " << shot("pause") << "\n"
         << "550 press ButtonResume\n";
  // Long game-time steps while the battle runs its course (the frames stay few).
  for (int f = 560; f < 1100; ++f) script << f << " step 0.1\n";
  script << "1160 screenshot " << shot("gameover") << "\n"
         << "1170 press ButtonMenu\n"
         << "1330 screenshot " << shot("back") << "\n"
         << "1340 quit\n";
  const std::string scriptFile = WriteText(dir, "loop.txt", script.str()).string();
  ExecResult r = RunTreadstorm("--pilot idle --no-sound --no-vsync --seed 1 --data-dir " + data + " --script " + scriptFile,
                               WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << "every press found its widget\n" << r.out;
  auto kv = ResultOf(r.out);
  EXPECT_EQ(I(kv, "frames"), 1340) << r.out;
  EXPECT_EQ(I(kv, "levels_lost"), 1) << r.out;

  auto yellow = [](Rgb p) { return p.r > 200 && p.g > 180 && p.b < 140; };
  auto orange = [](Rgb p) { return p.r > 220 && p.g > 140 && p.g < 200 && p.b < 90; };
  auto red = [](Rgb p) { return p.r > 200 && p.g < 130 && p.b < 130; };
  auto green = [](Rgb p) { return p.g > 170 && p.g > p.r + 60 && p.g > p.b + 60; };
  std::map<std::string, PngImage> img;
  for (const char* n : {"splash", "menu", "pregame", "battle", "pause", "gameover", "back"}) {
    img.emplace(n, PngImage(shot(n)));
    ASSERT_TRUE(img.at(n).ok()) << n << ": " << img.at(n).error();
    ASSERT_EQ(img.at(n).width(), 1280);
  }
  // The splash: the yellow title across the middle band, nothing else lit.
  EXPECT_GT(img.at("splash").CountInRect(280, 320, 720, 120, yellow), 2000) << "the splash title";
  // The menu: the orange battle button at the bottom middle, the gold counter top right.
  for (const char* n : {"menu", "back"}) {
    EXPECT_GT(img.at(n).CountInRect(460, 180, 360, 90, orange), 15000) << n << ": the battle button";
    EXPECT_GT(img.at(n).CountInRect(660, 650, 220, 60, yellow), 300) << n << ": the gold counter";
  }
  // The pre-battle panel: the fight button bottom right, the selected level cell bottom left.
  EXPECT_GT(img.at("pregame").CountInRect(940, 20, 300, 100, orange), 15000) << "the fight button";
  EXPECT_GT(img.at("pregame").CountInRect(30, 16, 860, 110, orange), 3000) << "the selected level cell";
  EXPECT_LT(img.at("pregame").CountInRect(460, 180, 360, 90, orange), 2000) << "the main panel gave way";
  // The battle: the hero's health bar in the middle, no menu button.
  EXPECT_GT(img.at("battle").CountInRect(480, 360, 320, 160, green), 150) << "the hero's health bar";
  EXPECT_LT(img.at("battle").CountInRect(460, 180, 360, 90, orange), 2000);
  // The pause panel: the orange resume button over the dimmed battle.
  EXPECT_GT(img.at("pause").CountInRect(470, 450, 340, 60, orange), 10000) << "the resume button";
  // Game over: the red title at the top.
  EXPECT_GT(img.at("gameover").CountInRect(480, 610, 320, 80, red), 1500) << "the defeat title";
}

}  // namespace
}  // namespace ts::testing
