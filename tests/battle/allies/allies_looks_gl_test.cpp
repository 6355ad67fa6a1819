// The summoned allies and the battlefield's debris and hazards as a player sees them,
// drawn by the GL backend on a private X server: a tank wreck, a burning fire trap, a
// brick wall, the turret and a laser drone each leave something visible where they are.
// ALLIES_LOOKS_PNG=path keeps the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "battle/allies/ally_builders.h"
#include "battle/allies/drone_squadron.h"
#include "battle/allies/turret.h"
#include "battle/core/battle_builders.h"
#include "battle/core/fire_trap.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Renders one staged scene in a real GL window and judges the screenshot by counting pixels around
// each object. The display and window come first and skip the test when they cannot be had, while
// a font or backend that fails to load fails it. The engine is then ticked by hand until the trap
// burns, the remaining objects are placed and given 20 more ticks, and the picture is taken. Each
// object's world position is projected through the same camera to find where in the image to look.
TEST(AllyLooks, WreckTrapWallTurretAndDroneAreVisible) {
  XvfbServer x(800, 600);
  if (!x.ok()) GTEST_SKIP() << "no X server: " << x.error();
  // Both variables must be set before the window is opened, because SDL reads them when it picks
  // its video driver and display.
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
  BuildBattleTemplates(engine, LoadBattleContent(ContentDir()));

  GameObject* cam = engine.CreateObject("Camera");
  auto* c = cam->AddComponent<Camera>();
  c->orthographic = true;
  c->orthographicSize = 9;
  cam->transform().SetPositionAndRotation({0, 20, -12}, Quaternion::Euler(60, 0, 0));
  GameObject* light = engine.CreateObject("Light");
  light->AddComponent<Light>();
  light->transform().SetRotation(Quaternion::Euler(50, -30, 0));
  GameObject* ground = engine.CreateObject("Ground");
  auto* gr = ground->AddComponent<MeshRenderer>();
  gr->mesh = Meshes::Quad();
  gr->material = std::make_shared<Material>("Ground", Color::Hex(0x3b4a35));
  ground->transform().SetLocalScale({60, 1, 60});

  // The trap first: its flames come after its pause and warning.
  const Vector3 trapAt{-8, 0, 4}, wallAt{0, 0, 5}, wreckAt{8, 0, 4}, turretAt{-5, 0, -3}, droneAt{5, 4, -3};
  FireTrap* trap = engine.Instantiate(*engine.GetTemplate("FireTrap"), trapAt, Quaternion::identity())->GetComponent<FireTrap>();
  engine.Instantiate(*engine.GetTemplate("DestroyableWall"), wallAt, Quaternion::identity());
  // Waits at most 360 ticks, six seconds of game time, so a trap that never lights fails the
  // assertion below instead of hanging the test.
  for (int f = 0; f < 60 * 6 && trap->phase != FireTrap::Phase::burn; ++f) engine.Tick(1.0f / 60);
  ASSERT_EQ(trap->phase, FireTrap::Phase::burn);

  engine.Instantiate(*engine.GetTemplate("TankDeathFX"), wreckAt, Quaternion::Euler(0, 30, 0));
  SkillDef turretDef;
  turretDef.name = turretDef.kind = "TurretSkill";
  GameObject* turret = engine.Instantiate(*BuildTurretTemplate(engine, turretDef), turretAt, Quaternion::Euler(0, 200, 0));
  // With its behaviour off the turret neither turns nor fires, and keeps the pose it was placed
  // in.
  turret->GetComponent<Turret>()->SetEnabled(false);
  SkillDef droneDef;
  droneDef.name = droneDef.kind = "LaserDronesSkill";
  GameObject* squadron = BuildDroneSquadronTemplate(engine, droneDef);
  // The squadron template serves just to reach its drone prefab; the drone stands here without a
  // squadron to steer it.
  GameObject* drone = engine.Instantiate(*squadron->GetComponent<DroneSquadron>()->dronePrefab, droneAt,
                                         Quaternion::Euler(0, 40, 0));
  // A kinematic body is not moved by gravity or forces, so the drone stays at the point that is
  // projected later.
  drone->GetComponent<Rigidbody>()->SetIsKinematic(true);
  for (int f = 0; f < 20; ++f) engine.Tick(1.0f / 60);

  TempDir dir;
  const char* keep = std::getenv("ALLIES_LOOKS_PNG");
  std::string path = keep ? keep : (dir.path() / "allies.png").string();
  ASSERT_TRUE(render.TakeScreenshot(path));
  PngImage img(path);
  ASSERT_TRUE(img.ok()) << img.error();
  // One pixel near a corner, away from the five spots, stands for the background in the
  // comparisons below.
  const Rgb bg = img.At(5, img.height() - 5);
  struct Spot {
    const char* what;
    Vector3 at;
    int least;
  } spots[] = {{"the burning trap", trapAt + Vector3(0, 0.8f, 0), 150},
               {"the wall", wallAt + Vector3(0, 1.2f, 0), 300},
               {"the wreck", wreckAt + Vector3(0, 0.6f, 0), 200},
               {"the turret", turretAt + Vector3(0, 0.8f, 0), 150},
               {"the drone", droneAt, 60}};
  for (const Spot& s : spots) {
    Vector3 p = c->WorldToScreenPoint(s.at, img.width(), img.height());
    // A box of 50 x 50 pixels centred on the spot, 2500 in all. A pixel counts when its three
    // channel differences add up to more than 60: against (59, 74, 53), the colour (80, 95, 75)
    // gives 21 + 21 + 22 = 64 and counts, while (70, 85, 65) gives 34 and does not.
    int changed = img.CountInRect(static_cast<int>(p.x) - 25, static_cast<int>(p.y) - 25, 50, 50, [&](Rgb q) {
      return std::abs(q.r - bg.r) + std::abs(q.g - bg.g) + std::abs(q.b - bg.b) > 60;
    });
    EXPECT_GT(changed, s.least) << s.what << " leaves (almost) nothing on screen";
  }
  // The flames are fire-coloured.
  Vector3 t = c->WorldToScreenPoint(trapAt + Vector3(0, 0.8f, 0), img.width(), img.height());
  // The blue limit keeps white and grey out: (255, 160, 40) counts, (255, 255, 255) does not.
  int fire = img.CountInRect(static_cast<int>(t.x) - 30, static_cast<int>(t.y) - 40, 60, 60,
                             [](Rgb q) { return q.r > 200 && q.g > 90 && q.b < 120; });
  EXPECT_GT(fire, 30);
}

}  // namespace
}  // namespace ts::testing
