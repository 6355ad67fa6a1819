// End to end in a window on a private X server: a script goes menu -> garage -> upgrade
// -> shop -> a gem pack through the store's dialog -> inventory -> a chest opened ->
// battle, each step checked from a screenshot and the profile checked after.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

TEST(MetaGame, AScriptedWindowedRunSpendsInEveryPageAndGoesToBattle) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  // The profile gets its own subfolder, so the script file and the screenshots written beside it
  // stay out of the game's data.
  const std::string data = (dir.path() / "d").string();
  // Seeds the profile through the game's own save command: gold and Tank1 cards for the upgrade,
  // 80 gems as the base for the last check, and two Drop chests for the inventory step.
  ExecResult w = Exec(
      "echo '{\"inventory\": {\"gold\": 1000, \"gems\": 80, \"cards\": {\"Tank1\": 10}, \"chests\": [{\"name\": "
      "\"Drop\", \"count\": 2, \"level\": 0}], \"boosters\": null}, \"garage\": null, \"progress\": null}' | " +
      Treadstorm("save write --data-dir " + data));
  ASSERT_EQ(w.code, 0) << w.out;
  // Both the script and the image loading below build their paths here, so a shot's name must
  // match in the two places.
  auto shot = [&](const char* name) { return (dir.path() / (std::string(name) + ".png")).string(); };
  std::ostringstream script;
  // The number opening each line is the frame it runs on. Each press needs its page or dialog
  // already open, so the order matters, and the gaps give a page time to settle: TabGarage is
  // pressed at 410 and shot at 520, 110 frames later.
  script << "400 screenshot " << shot("menu") << "\n"
         << "410 press TabGarage\n"
         << "520 screenshot " << shot("garage") << "\n"
         << "530 press ButtonUpgrade\n"
         << "560 press TabShop\n"
         << "660 screenshot " << shot("shop") << "\n"
         << "670 press ButtonShopGems\n"
         << "700 press BuyGems1\n"
         << "730 screenshot " << shot("dialog") << "\n"
         << "740 press StoreButtonBuy\n"
         << "760 press TabInventory\n"
         << "860 screenshot " << shot("inventory") << "\n"
         << "870 press Chest_Drop_1\n"
         << "900 screenshot " << shot("chest") << "\n"
         << "910 press ButtonCloseChest\n"
         << "920 press TabMainMenu\n"
         << "1020 press ButtonBattle\n"
         << "1050 press ButtonPlay\n"
         << "1300 screenshot " << shot("battle") << "\n"
         << "1310 quit\n";
  const std::string scriptFile = WriteText(dir, "meta.txt", script.str()).string();
  ExecResult r = RunTreadstorm("--pilot idle --no-sound --no-vsync --seed 1 --data-dir " + data + " --script " + scriptFile,
                               WindowEnv(x.display()));
  // Tested before the exit code, so a machine that cannot open the window skips instead of
  // failing.
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << "every press found its widget\n" << r.out;
  auto kv = ResultKeys(r.out, "game");
  EXPECT_EQ(ResultNumber(kv, "upgrades"), 1) << r.out;
  EXPECT_EQ(ResultNumber(kv, "best_tank_level"), 2) << r.out;
  EXPECT_EQ(ResultNumber(kv, "purchases"), 1) << r.out;

  auto orange = [](Rgb p) { return p.r > 220 && p.g > 140 && p.g < 200 && p.b < 90; };
  auto green = [](Rgb p) { return p.g > 170 && p.g > p.r + 60 && p.g > p.b + 60; };
  // A narrow band on red and green keeps the brighter button orange out: (180, 110, 50) passes,
  // while (230, 160, 40) fails on red.
  auto chestBrown = [](Rgb p) { return p.r > 160 && p.r < 200 && p.g > 95 && p.g < 130 && p.b < 70; };
  std::map<std::string, PngImage> img;
  for (const char* n : {"menu", "garage", "shop", "dialog", "inventory", "chest", "battle"}) {
    img.emplace(n, PngImage(shot(n)));
    // Stops at the first unreadable shot, before its pixels are counted.
    ASSERT_TRUE(img.at(n).ok()) << n << ": " << img.at(n).error();
    ASSERT_EQ(img.at(n).width(), 1280);
  }
  // Coordinates from the bottom-left corner of the 1280 x 720 screen.
  EXPECT_GT(img.at("menu").CountInRect(30, 300, 160, 240, chestBrown), 3000) << "the free chests";
  // The rectangle holds 370 * 56 = 20720 pixels, so 12000 asks for over half in orange and leaves
  // room for the label.
  EXPECT_GT(img.at("garage").CountInRect(860, 310, 370, 56, orange), 12000) << "the pressable upgrade button";
  EXPECT_GT(img.at("shop").CountInRect(200, 200, 880, 300, chestBrown), 3000) << "the chest tile";
  EXPECT_GT(img.at("dialog").CountInRect(390, 225, 220, 60, orange), 9000) << "the store's buy button";
  EXPECT_GT(img.at("inventory").CountInRect(200, 380, 880, 160, chestBrown), 3000) << "the chest cell";
  EXPECT_GT(img.at("chest").CountInRect(540, 160, 200, 50, orange), 6000) << "the chest view's OK button";
  EXPECT_GT(img.at("battle").CountInRect(480, 360, 320, 160, green), 150) << "the hero's health bar";

  // A second process reads the profile back, so these checks cover what reached the disk and not
  // just the run's own counters.
  ExecResult save = RunTreadstorm("save show --data-dir " + data);
  ASSERT_EQ(save.code, 0) << save.out;
  // Skips whatever is printed ahead of the JSON; with no brace at all, substr throws and the test
  // fails.
  nlohmann::json j = nlohmann::json::parse(save.out.substr(save.out.find('{')));
  EXPECT_EQ(j["garage"]["tanks"][0]["level"].get<int>(), 2) << save.out;
  // The seeded 80 plus the pack's 100 make 180; a lower bound tolerates gems gained elsewhere in
  // the run.
  EXPECT_GE(j["inventory"]["gems"].get<int>(), 180) << "the pack's 100 gems";
}

}  // namespace
}  // namespace ts::testing
