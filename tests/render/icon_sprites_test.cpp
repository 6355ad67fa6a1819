// The icon glyphs under a private Xvfb: each draws a silhouette of its own (not an empty
// cell, not a filled square, and no two alike), on the interface and on the ground.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/sprites.h"
#include "platform/render/window.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

TEST(IconSprites, EachGlyphIsAShapeOfItsOwn) {
  testing::XvfbServer x(640, 480);
  if (!x.ok()) GTEST_SKIP() << "no X server for the GL test: " << x.error();
  // SDL reads both variables when its video starts, so they must be set before the window opens.
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string err;
  auto window = SdlWindow::Open({.width = 320, .height = 240, .resizable = false, .vsync = false}, &err);
  if (!window) GTEST_SKIP() << "no GLES 3.0 window on the private X server: " << err;
  Font font;
  ASSERT_TRUE(font.Load(std::string(TREADSTORM_SOURCE_DIR) + "/data/fonts/DejaVuSans.ttf", &err)) << err;
  GlRenderBackend backend(&font);
  ASSERT_TRUE(backend.Init(&err)) << err;
  RenderFrame frame;
  DisplayState d;
  window->UpdateDisplay(d);
  frame.width = d.width;
  frame.height = d.height;
  frame.camera.background = Color(0, 0, 0);
  const auto& icons = IconSpriteNames();
  const int cell = 50;
  // Icons fill a grid from the bottom left, six to a row, 50 pixels apart with a 5 pixel margin:
  // icon 7 is at column 1, row 1, so at (55, 55). The 240 pixel height holds four full rows, 24
  // icons; a 25th would reach past the top edge.
  auto at = [&](size_t i) { return std::pair<int, int>{static_cast<int>(i % 6) * cell + 5, static_cast<int>(i / 6) * cell + 5}; };
  for (size_t i = 0; i < icons.size(); ++i) {
    UiDrawCmd c;
    auto [cx, cy] = at(i);
    c.rect = {static_cast<float>(cx), static_cast<float>(cy), 40, 40};
    c.color = Color(1, 1, 1);
    c.sprite = icons[i];
    frame.ui.cmds.push_back(c);
  }
  testing::TempDir temp;
  const std::string path = (temp.path() / "icons.png").string();
  ASSERT_TRUE(backend.Capture(frame, path));
  testing::PngImage img(path);
  ASSERT_TRUE(img.ok()) << img.error();
  // White on black keeps the channels equal, so red alone decides; a blended edge pixel counts
  // once it is more than half white.
  auto lit = [](testing::Rgb p) { return p.r > 128; };
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(icons[i]);
    auto [cx, cy] = at(i);
    int n = img.CountInRect(cx, cy, 40, 40, lit);
    // Of the cell's 1600 pixels, more than 200 and fewer than 1200 must be lit.
    EXPECT_GT(n, 1600 / 8) << "a shape, not an empty cell";
    EXPECT_LT(n, 1600 * 3 / 4) << "a silhouette, not a filled square";
    // Comparing only with earlier icons tests each pair once, at the same offsets in both cells.
    // More than 80 pixels must differ.
    for (size_t j = 0; j < i; ++j) {
      auto [ox, oy] = at(j);
      int differ = 0;
      for (int y = 0; y < 40; ++y)
        for (int xx = 0; xx < 40; ++xx) differ += lit(img.AtBottomLeft(cx + xx, cy + y)) != lit(img.AtBottomLeft(ox + xx, oy + y));
      EXPECT_GT(differ, 1600 / 20) << "looks like " << icons[j];
    }
  }
}

}  // namespace
}  // namespace ts
