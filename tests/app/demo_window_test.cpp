// End to end: the demonstration in a window on a private X server, driven by a script
// that presses the panel's button between two screenshots; the pixels must show the
// arena, the panel and the button's new label.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

bool Near(Rgb p, int r, int g, int b, int tol) {
  return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

TEST(DemoWindow, ScriptedPressChangesTheButtonOnScreen) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  const std::string before = (dir.path() / "before.png").string(), after = (dir.path() / "after.png").string();
  const std::string script = WriteText(dir, "press.txt",
                                       "# shots around a press of the panel's button\n"
                                       "20 screenshot " + before + "\n"
                                       "30 press FireButton\n"
                                       "45 screenshot " + after + "\n"
                                       "46 quit\n");
  ExecResult r = RunTreadstorm("--seed 3 --data-dir " + dir.path().string() + " --script " + script + " demo --no-sound",
                               WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find("demo window 1280x720"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("demo window frames=46"), std::string::npos) << "the script's quit ends the run\n" << r.out;

  PngImage a(before), b(after);
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  ASSERT_EQ(a.width(), 1280);
  ASSERT_EQ(a.height(), 720);
  const int H = 720;

  // The arena: sandy checkered ground fills the middle of the screen, and things move
  // on it between the two shots.
  auto ground = [](Rgb p) { return p.r > 100 && p.r > p.b + 15 && p.g > p.b; };
  const int groundPixels = a.CountInRect(440, 200, 400, 250, ground);
  EXPECT_GT(groundPixels, 400 * 250 / 2) << "the ground is drawn";
  EXPECT_LT(groundPixels, 400 * 250) << "with tanks, pillars or effects on it";
  EXPECT_GT(a.DiffInRect(b, 100, 0, 1180, 500), 200) << "the scene moves";

  // The panel (top left): dark blue-grey behind the title, which stays the same.
  Rgb panel = a.AtBottomLeft(250, H - 1 - 168);
  EXPECT_TRUE(panel.r < 60 && panel.b > panel.r) << "panel " << panel.r << "," << panel.g << "," << panel.b;
  auto titleInk = [](Rgb p) { return p.r > 180 && p.g > 150 && p.b < 140; };
  EXPECT_GT(a.CountInRect(32, H - 64, 300, 36, titleInk), 150) << "the title is written";
  EXPECT_EQ(a.DiffInRect(b, 32, H - 64, 300, 36), 0) << "the title does not change";

  // The button: orange, in both shots; its label changes after the press.
  const int bx = 32, by = H - 250, bw = 200, bh = 64;
  auto orange = [](Rgb p) { return Near(p, 217, 89, 38, 40); };
  EXPECT_GT(a.CountInRect(bx, by, bw, bh, orange), bw * bh / 2);
  EXPECT_GT(b.CountInRect(bx, by, bw, bh, orange), bw * bh / 2);
  auto ink = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  EXPECT_GT(a.CountInRect(bx, by, bw, bh, ink), 100) << "a label is written on the button";
  EXPECT_GT(b.CountInRect(bx, by, bw, bh, ink), 100);
  EXPECT_GT(a.DiffInRect(b, bx, by, bw, bh), 150) << "the press changed the label";
}

}  // namespace
}  // namespace ts::testing
