// The GL backend under a private Xvfb: a hand-made frame (a mesh, ground shapes and an
// interface draw list) is drawn, captured to PNG and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "content/engine_settings.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/window.h"
#include "tests/support/engine_fixture.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"

namespace ts {
namespace {

class GlDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>();  // the material aliases are the engine's
    SetMaterialAliases(GameMaterialAliases());  // as the game's start does
    x_ = std::make_unique<testing::XvfbServer>(640, 480);
    if (!x_->ok()) GTEST_SKIP() << "no X server for the GL test: " << x_->error();
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string err;
    window_ = SdlWindow::Open({.width = 320, .height = 240, .resizable = false, .vsync = false}, &err);
    if (!window_) GTEST_SKIP() << "no GLES 3.0 window on the private X server: " << err;
    ASSERT_TRUE(font_.Load(std::string(TREADSTORM_SOURCE_DIR) + "/data/fonts/DejaVuSans.ttf", &err)) << err;
    backend_ = std::make_unique<GlRenderBackend>(&font_);
    ASSERT_TRUE(backend_->Init(&err)) << err;
    DisplayState d;
    window_->UpdateDisplay(d);
    frame_.width = d.width;
    frame_.height = d.height;
    frame_.camera.background = Color(0, 0, 0);
  }

  testing::PngImage Draw() {
    std::string path = (temp_.path() / "frame.png").string();
    EXPECT_TRUE(backend_->Capture(frame_, path));
    return testing::PngImage(path);
  }

  testing::TempDir temp_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<testing::XvfbServer> x_;
  std::unique_ptr<SdlWindow> window_;
  Font font_;
  std::unique_ptr<GlRenderBackend> backend_;
  RenderFrame frame_;
};

UiDrawCmd Quad(UiRect r, Color c, std::string sprite = "") {
  UiDrawCmd d;
  d.rect = r;
  d.color = c;
  d.sprite = std::move(sprite);
  return d;
}

TEST_F(GlDrawTest, InterfaceShapesFillsClipAndText) {
  ASSERT_EQ(frame_.width, 320);
  frame_.ui.cmds.push_back(Quad({10, 10, 100, 50}, Color(1, 0, 0)));
  frame_.ui.cmds.push_back(Quad({150, 10, 60, 60}, Color(0, 1, 0), "circle"));
  UiDrawCmd radial = Quad({230, 10, 60, 60}, Color(0, 0, 1));
  radial.fill = UiFill::Radial360;
  radial.fillAmount = 0.25f;  // the quarter clockwise from the top: upper right
  frame_.ui.cmds.push_back(radial);
  UiDrawCmd clipped = Quad({10, 80, 100, 40}, Color(1, 1, 0));
  clipped.clip = UiRect{10, 80, 50, 40};
  frame_.ui.cmds.push_back(clipped);
  UiDrawCmd text;
  text.kind = UiDrawCmd::Text;
  text.rect = {10, 150, 300, 80};
  text.text = "HELLO";
  text.fontSize = 48;
  text.color = Color(1, 1, 1);
  frame_.ui.cmds.push_back(text);
  frame_.ui.cmds.push_back(Quad({20, 20, 20, 20}, Color(1, 1, 1, 0.5f)));  // blended over the red

  testing::PngImage img = Draw();
  ASSERT_TRUE(img.ok()) << img.error();
  auto near = [](testing::Rgb p, int r, int g, int b) {
    return std::abs(p.r - r) < 12 && std::abs(p.g - g) < 12 && std::abs(p.b - b) < 12;
  };
  // Pixel coordinates from the bottom left, as the draw list's.
  EXPECT_TRUE(near(img.AtBottomLeft(60, 35), 255, 0, 0));
  EXPECT_TRUE(near(img.AtBottomLeft(30, 30), 255, 128, 128));
  EXPECT_TRUE(near(img.AtBottomLeft(180, 40), 0, 255, 0));
  EXPECT_TRUE(near(img.AtBottomLeft(152, 12), 0, 0, 0)) << "circle corners stay clear";
  EXPECT_TRUE(near(img.AtBottomLeft(275, 55), 0, 0, 255)) << "radial fill covers the upper right";
  EXPECT_TRUE(near(img.AtBottomLeft(245, 25), 0, 0, 0)) << "radial fill leaves the lower left";
  EXPECT_TRUE(near(img.AtBottomLeft(30, 100), 255, 255, 0));
  EXPECT_TRUE(near(img.AtBottomLeft(90, 100), 0, 0, 0)) << "outside the clip rect";
  int white = img.CountInRect(10, 150, 300, 80, [](testing::Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; });
  EXPECT_GT(white, 300) << "the text is drawn";
  EXPECT_LT(white, 300 * 80 / 2) << "the text is glyphs, not a block";
}

TEST_F(GlDrawTest, MeshSeenThroughTheCameraWithShadowOnTheGround) {
  frame_.camera.position = {0, 10, 0};
  frame_.camera.rotation = Quaternion::Euler(90, 0, 0);
  frame_.camera.orthographic = true;
  frame_.camera.orthographicSize = 5;
  frame_.light.direction = Vector3{1, -1, 0}.normalized();
  frame_.light.shadowStrength = 0.5f;
  auto groundMat = std::make_shared<Material>("g", Color(0.5f, 0.5f, 0.5f));
  groundMat->unlit = true;
  frame_.meshes.push_back({Matrix4::TRS({0, 0, 0}, Quaternion::identity(), {20, 1, 20}), Meshes::Quad(), groundMat, false});
  auto boxMat = std::make_shared<Material>("b", Color(1, 1, 0));
  boxMat->unlit = true;
  frame_.meshes.push_back({Matrix4::TRS({-2, 1, 0}, Quaternion::identity(), {1, 2, 1}), Meshes::Box(), boxMat, true});

  testing::PngImage img = Draw();
  ASSERT_TRUE(img.ok()) << img.error();
  // World x = -2 at screen x = 160 - 2 * (120 / 5); the view is square in world units per pixel.
  const float k = 240.0f / 10.0f;
  testing::Rgb box = img.AtBottomLeft(static_cast<int>(160 - 2 * k), 120);
  EXPECT_GT(box.r, 240);
  EXPECT_GT(box.g, 240);
  EXPECT_LT(box.b, 20);
  // The light travels towards +x: the shadow lies to the box's right, darker than the ground.
  testing::Rgb shadow = img.AtBottomLeft(static_cast<int>(160 - 0.8f * k), 120);
  testing::Rgb ground = img.AtBottomLeft(static_cast<int>(160 + 3 * k), 120);
  EXPECT_NEAR(ground.r, 128, 10);
  EXPECT_LT(shadow.r, ground.r - 30);
}

TEST_F(GlDrawTest, HpTicksAndAlphaFadeComeFromTheMaterialProperties) {
  frame_.camera.position = {0, 10, 0};
  frame_.camera.rotation = Quaternion::Euler(90, 0, 0);
  frame_.camera.orthographic = true;
  frame_.camera.orthographicSize = 5;
  frame_.light.shadows = false;
  auto bar = std::make_shared<Material>("bar", Color(0, 1, 0));
  bar->unlit = true;
  bar->SetInt("_hp", 400);  // four segments
  frame_.meshes.push_back({Matrix4::TRS({0, 0, 2}, Quaternion::identity(), {8, 0.2f, 1}), Meshes::Box(), bar, false});
  auto ghost = std::make_shared<Material>("ghost", Color(1, 0, 0));
  ghost->unlit = true;
  ghost->SetTextureOffset("_Alpha", {0, -1});  // faded out
  frame_.meshes.push_back({Matrix4::TRS({-2, 0, -2}, Quaternion::identity(), {2, 0.2f, 2}), Meshes::Box(), ghost, false});
  auto shown = std::make_shared<Material>("shown", Color(1, 0, 0));
  shown->unlit = true;
  shown->SetTextureOffset("_Alpha", {0, 0});
  frame_.meshes.push_back({Matrix4::TRS({2, 0, -2}, Quaternion::identity(), {2, 0.2f, 2}), Meshes::Box(), shown, false});

  testing::PngImage img = Draw();
  ASSERT_TRUE(img.ok()) << img.error();
  const int k = 24;  // pixels per world unit
  const int row = 120 + 2 * k;
  int dark = 0, green = 0;
  for (int x = 160 - 4 * k + 3; x < 160 + 4 * k - 3; ++x) {
    testing::Rgb p = img.AtBottomLeft(x, row);
    if (p.g > 200) ++green;
    else if (p.g > 20 && p.g < 100) ++dark;
  }
  EXPECT_GT(green, 150);
  EXPECT_GE(dark, 3) << "three ticks between four segments";
  EXPECT_LE(dark, 12);
  EXPECT_LT(img.AtBottomLeft(160 - 2 * k, 120 - 2 * k).r, 30) << "_Alpha y = -1: invisible";
  EXPECT_GT(img.AtBottomLeft(160 + 2 * k, 120 - 2 * k).r, 240) << "_Alpha y = 0: shown";
}

// A bar under a tall block, seen from above: the block hides a plain box at the bar's
// place, never the bar (an overlay); overlays still hide each other by depth.
TEST_F(GlDrawTest, OverlayMeshesShowOverTheSceneInFrontOfThem) {
  frame_.camera.position = {0, 10, 0};
  frame_.camera.rotation = Quaternion::Euler(90, 0, 0);
  frame_.camera.orthographic = true;
  frame_.camera.orthographicSize = 5;
  frame_.light.shadows = false;
  auto flat = [](const char* name, Color c, bool overlay) {
    auto m = std::make_shared<Material>(name, c);
    m->unlit = true;
    m->overlay = overlay;
    return m;
  };
  // The pillar: a wide grey block from the ground to y = 6.
  frame_.meshes.push_back(
      {Matrix4::TRS({0, 3, 0}, Quaternion::identity(), {8, 6, 8}), Meshes::Box(), flat("pillar", Color(0.5f, 0.5f, 0.5f), false), false});
  // Under it: a plain red box on the left, the green bar with its dark back on the right.
  frame_.meshes.push_back(
      {Matrix4::TRS({-2, 1, 0}, Quaternion::identity(), {1, 0.2f, 1}), Meshes::Box(), flat("hidden", Color(1, 0, 0), false), false});
  frame_.meshes.push_back(
      {Matrix4::TRS({2, 1, 0}, Quaternion::identity(), {2, 0.2f, 1}), Meshes::Box(), flat("back", Color(0.1f, 0.1f, 0.1f), true), false});
  frame_.meshes.push_back(
      {Matrix4::TRS({1.5f, 1.2f, 0}, Quaternion::identity(), {1, 0.2f, 0.6f}), Meshes::Box(), flat("fill", Color(0, 1, 0), true), false});

  testing::PngImage img = Draw();
  ASSERT_TRUE(img.ok()) << img.error();
  const int k = 24;  // pixels per world unit
  EXPECT_NEAR(img.AtBottomLeft(160 - 2 * k, 120).r, 128, 12) << "the pillar hides a plain mesh";
  const testing::Rgb fill = img.AtBottomLeft(160 + static_cast<int>(1.5f * k), 120);
  EXPECT_GT(fill.g, 240) << "the bar's fill shows over the pillar";
  EXPECT_LT(fill.r, 20);
  const testing::Rgb back = img.AtBottomLeft(160 + static_cast<int>(2.7f * k), 120);
  EXPECT_LT(back.r, 40) << "the bar's back shows beside the fill";
  EXPECT_LT(back.g, 40);
}

}  // namespace
}  // namespace ts
