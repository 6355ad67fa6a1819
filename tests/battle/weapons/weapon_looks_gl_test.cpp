// The weapons as a player sees them, drawn by the GL backend on a private X server:
// every projectile look and the blast effects leave something visible where they are.
// WEAPON_LOOKS_PNG=path keeps the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/physics/physics_world.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Draws each projectile template and three blast effects on a grid, takes a screenshot and counts
// the pixels around each spot that differ from the background. The order of setup matters: display
// variables, then window, then GL backend, then the engine that takes the backend over. Font and
// window are declared before the engine and so outlive it. Without an X server or a GLES window
// the test is skipped, not failed.
TEST(WeaponLooks, EveryProjectileAndBlastIsVisible) {
  XvfbServer x(800, 600);
  if (!x.ok()) GTEST_SKIP() << "no X server: " << x.error();
  // SDL picks its video driver and display from the environment when video starts, so both
  // variables must be set before the window opens. The last argument replaces values already
  // present.
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string err;
  auto window = SdlWindow::Open({.width = 640, .height = 480, .resizable = false, .vsync = false}, &err);
  if (!window) GTEST_SKIP() << "no GLES 3.0 window: " << err;
  Font font;
  ASSERT_TRUE(font.Load(std::string(TREADSTORM_SOURCE_DIR) + "/data/fonts/DejaVuSans.ttf", &err)) << err;
  auto gl = std::make_unique<GlRenderBackend>(&font);
  ASSERT_TRUE(gl->Init(&err)) << err;

  Engine engine(EngineConfig{.seed = 3});
  window->UpdateDisplay(engine.display());
  RenderSystem& render = engine.AddSystem(std::make_unique<RenderSystem>(std::move(gl)));
  ConfigureEngine(engine, ContentDir());
  LoadWeaponTemplates(engine, ContentDir());

  GameObject* cam = engine.CreateObject("Camera");
  auto* c = cam->AddComponent<Camera>();
  c->orthographic = true;
  c->orthographicSize = 10;
  cam->transform().SetPositionAndRotation({0, 20, -12}, Quaternion::Euler(60, 0, 0));
  GameObject* light = engine.CreateObject("Light");
  light->AddComponent<Light>();
  light->transform().SetRotation(Quaternion::Euler(50, -30, 0));
  GameObject* ground = engine.CreateObject("Ground");
  auto* gr = ground->AddComponent<MeshRenderer>();
  gr->mesh = Meshes::Quad();
  gr->material = std::make_shared<Material>("Ground", Color::Hex(0x3b4a35));
  ground->transform().SetLocalScale({60, 1, 60});

  // A row of each projectile, held still (their own behaviour off) and slid sideways so
  // that trails show.
  const std::vector<std::string> ids = ProjectileTemplateIds();
  // References rather than plain pointers, so the frame loop can test whether an object still
  // exists before moving it.
  std::vector<Ref<GameObject>> shown;
  std::vector<Vector3> spots;
  const int perRow = 6;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Six columns 4.2 apart and rows 5 apart. Index 7, for example, is column 1 of row 1: x = -11
    // + 4.2 = -6.8 and z = 6 - 5 = 1.
    float x0 = -11.0f + static_cast<float>(i % perRow) * 4.2f;
    float z0 = 6.0f - static_cast<float>(i / perRow) * 5.0f;
    BaseBullet* b = Instantiate(*FindProjectileTemplate(ids[i]), {x0, 1, z0}, Quaternion::Euler(0, 90, 0));
    // With its behaviour and colliders off and its body kinematic, a projectile neither flies nor
    // hits its neighbours, and the loop below alone sets its position.
    b->SetEnabled(false);
    for (auto* col : b->gameObject().GetComponents<Collider>()) col->SetEnabled(false);
    if (b->m_rb) b->m_rb->SetIsKinematic(true);
    shown.emplace_back(&b->gameObject());
    spots.push_back({x0, 1, z0});
  }
  for (const char* fx : {"Blast", "ShellBurst", "GaussImpact"}) {
    // Each effect takes the next free cell, because spots grows by one per pass and already holds
    // the projectiles.
    float x0 = -11.0f + static_cast<float>(spots.size() % perRow) * 4.2f;
    float z0 = 6.0f - static_cast<float>(spots.size() / perRow) * 5.0f;
    engine.Instantiate(*FindEffectTemplate(fx), {x0, 0.3f, z0}, Quaternion::identity());
    spots.push_back({x0, 0.3f, z0});
  }
  // Eight frames of 1/60 s move each projectile from its spot to 7 x 0.15 = 1.05 units further
  // along x. The effects stay in place and are about 0.13 s old when the picture is taken.
  for (int f = 0; f < 8; ++f) {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]) shown[i]->transform().SetPosition(spots[i] + Vector3{0.15f * static_cast<float>(f), 0, 0});
    engine.Tick(1.0f / 60);
  }
  // The projectiles have left their first positions, so the sampling points are moved to where
  // they ended. The effect entries behind them stay as they are.
  for (size_t i = 0; i < shown.size(); ++i) spots[i] = shown[i]->transform().position();

  TempDir dir;
  const char* keep = std::getenv("WEAPON_LOOKS_PNG");
  std::string path = keep ? keep : (dir.path() / "weapons.png").string();
  ASSERT_TRUE(render.TakeScreenshot(path));
  PngImage img(path);
  ASSERT_TRUE(img.ok()) << img.error();
  // A single pixel near a corner of the picture stands for the background colour.
  const Rgb bg = img.At(5, img.height() - 5);
  for (size_t i = 0; i < spots.size(); ++i) {
    Vector3 s = c->WorldToScreenPoint(spots[i], img.width(), img.height());
    // Samples a square of 28 by 28 pixels centred on the spot. The channel differences are summed
    // and must exceed 60, so a pixel that is off by 20 in each channel does not count yet. At
    // least 13 of the 784 pixels have to differ.
    int changed = img.CountInRect(static_cast<int>(s.x) - 14, static_cast<int>(s.y) - 14, 28, 28, [&](Rgb p) {
      return std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 60;
    });
    std::string what = i < ids.size() ? ids[i] : "an effect";
    EXPECT_GT(changed, 12) << what << " leaves (almost) nothing on screen";
  }
}

}  // namespace
}  // namespace ts::testing
