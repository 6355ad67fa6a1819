// Render components with the null renderer: effects, trails, interpolation, the camera's
// projections, world-anchored interface commands, shared materials and the animator.
#include <gtest/gtest.h>

#include "platform/render/animator.h"
#include "platform/render/effects.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "content/tank_model.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Adds a render system to the fixture's engine, so a test can move objects, run frames and then
// read what would have been drawn from lastFrame().
class RenderTest : public testing::EngineFixture {
 protected:
  // The base SetUp goes first because the render system is added to the engine it provides.
  void SetUp() override {
    EngineFixture::SetUp();
    render = &engine->AddSystem(std::make_unique<RenderSystem>());
    render->buildHeadlessFrames = true;  // the tests read the draw lists
  }
  // Borrowed: the system itself was handed to the engine as a unique_ptr.
  RenderSystem* render = nullptr;
};

// The times are chosen so that emission outlasts the particles: the burst lives 0.3 s and the
// duration is 0.5 s. At 0.4 s the effect still emits but holds no particles, and at 0.6 s both
// have ended.
TEST_F(RenderTest, BurstEffectPlaysItsDurationThenStopsByItself) {
  GameObject* go = engine->CreateObject("Boom");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->emission.burstCount = 10;
  ps->duration = 0.5f;
  ps->startLifetime = 0.3f;
  ps->lifetimeJitter = 0;
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
  // The component began playing when it was added, before the test's settings were in place.
  // Stopping with a clear and playing again gives a run that uses them, so the count is exactly
  // the burst of 10.
  ps->Stop(true, true);
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 10);
  Seconds(0.4f);
  EXPECT_TRUE(ps->isEmitting()) << "within its duration";
  EXPECT_EQ(ps->particleCount(), 0) << "the burst has died";
  Seconds(0.2f);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying()) << "live particles fade out after Stop";
  // Clear removes the fading particles; the effect is checked as finished after the next frame.
  ps->Clear();
  Frames(1);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderTest, LoopingEmissionKeepsARateUntilStoppedAndPausesWithTime) {
  GameObject* go = engine->CreateObject("Aura");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->looping = true;
  ps->emission.burstCount = 0;
  ps->emission.rateOverTime = 50;
  ps->duration = 0.25f;
  ps->startLifetime = 10;
  ps->lifetimeJitter = 0;
  // Restarts from empty, so nothing emitted under the default settings is counted.
  ps->Stop(true, true);
  ps->Play();
  Seconds(1.0f);
  // 50 per second for 1 s gives about 50, with a margin of 3 for frame rounding. The 10 s lifetime
  // means none die meanwhile, and the 0.25 s duration is passed several times, so this also shows
  // that looping carries on.
  EXPECT_NEAR(ps->particleCount(), 50, 3);
  engine->SetTimeScale(0);
  int before = ps->particleCount();
  Seconds(1.0f);
  EXPECT_EQ(ps->particleCount(), before) << "effects run on game time";
  engine->SetTimeScale(1);
  // With the second argument true the live particles go at once, where a plain Stop lets them
  // fade.
  ps->Stop(true, true);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  Seconds(0.5f);
  EXPECT_EQ(ps->particleCount(), 0);
}

// The child is a separate effect on a child object. Stop(false) leaves it running, while Stop with
// its default arguments and Clear both reach it through the root.
TEST_F(RenderTest, StoppingAnEffectStopsItsChildrenUnlessAskedNotTo) {
  GameObject* flame = engine->CreateObject("Flame");
  GameObject* smoke = engine->CreateObject("Smoke", &flame->transform());
  for (GameObject* go : {flame, smoke}) {
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->looping = true;
    ps->emission.rateOverTime = 30;
  }
  auto* root = flame->GetComponent<ParticleSystem>();
  auto* child = smoke->GetComponent<ParticleSystem>();
  root->Stop(false);
  EXPECT_FALSE(root->isEmitting());
  EXPECT_TRUE(child->isEmitting());
  root->Play();
  root->Stop();
  EXPECT_FALSE(child->isEmitting());
  EXPECT_TRUE(child->isPlaying()) << "its particles fade out";
  root->Clear();
  Frames(1);
  EXPECT_FALSE(child->isPlaying());
}

TEST_F(RenderTest, ParticleCountRespectsItsCap) {
  auto* ps = engine->CreateObject("Sparks")->AddComponent<ParticleSystem>();
  ps->maxParticles = 16;
  // Drops whatever the effect made on being added, so the request for 100 alone meets the cap of
  // 16.
  ps->Clear();
  ps->Emit(100);
  EXPECT_EQ(ps->particleCount(), 16);
}

TEST_F(RenderTest, TrailKeepsRecentPointsAndFadesThemOut) {
  GameObject* go = engine->CreateObject("Shell");
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 0.1f;
  // Each step of 0.2 is longer than the minimum vertex distance of 0.1, so no step is too short to
  // leave a point.
  for (int i = 0; i < 30; ++i) {
    go->transform().SetPosition({0, 0, i * 0.2f});
    Frames(1);
  }
  ASSERT_GE(trail->points().size(), 20u);
  // The front point is the oldest, so if it is within the trail's 0.5 s, the later ones are too.
  EXPECT_LE(engine->time() - trail->points().front().born, 0.5f + 1e-4f);
  EXPECT_FALSE(render->lastFrame().effects.empty());
  // Standing still, the trail shrinks to nothing.
  Seconds(0.6f);
  EXPECT_LE(trail->points().size(), 1u);
  trail->emitting = false;
  go->transform().SetPosition({0, 0, 50});
  Seconds(0.6f);
  EXPECT_TRUE(trail->points().empty()) << "not emitting: moving leaves no trail";
}

// Moves its object one unit in x per fixed step, so two successive step poses are exactly 1 apart.
class FixedMover : public Behaviour<FixedMover> {
 public:
  void FixedUpdate() override { transform().Translate({1, 0, 0}, true); }
};

TEST_F(RenderTest, PosesMovedInFixedStepsAreInterpolatedBetweenSteps) {
  GameObject* go = engine->CreateObject("Tank");
  auto* mr = go->AddComponent<MeshRenderer>();
  mr->mesh = Meshes::Box();
  mr->material = std::make_shared<Material>();
  go->AddComponent<FixedMover>();
  // 0.03 s frames against 0.02 s steps: the drawn x lies between the last two steps.
  for (int i = 0; i < 10; ++i) {
    // A 0.03 s frame does not divide into 0.02 s steps: the first runs one step and leaves 0.01 s
    // over. Frames therefore end between steps, which is where interpolation shows.
    engine->Tick(0.03f);
    const RenderFrame& f = render->lastFrame();
    ASSERT_EQ(f.meshes.size(), 1u);
    // Element 12 of the column-major matrix is the x translation.
    float drawn = f.meshes[0].world.m[12];
    float now = go->transform().position().x;
    // The drawn pose may trail the current one by at most one step, a distance of 1, and may never
    // run ahead of it.
    EXPECT_LE(drawn, now + 1e-4f);
    EXPECT_GE(drawn, now - 1 - 1e-4f);
  }
  // Moved outside the fixed steps: drawn where it is.
  go->transform().SetPosition({50, 0, 0});
  // With time stopped no fixed step runs, so the mover cannot shift the object off 50 before it is
  // drawn.
  engine->SetTimeScale(0);
  Frames(1);
  EXPECT_FLOAT_EQ(render->lastFrame().meshes[0].world.m[12], 50);
}

// The camera looks at the origin, so that point must fall at the centre of the display. The same
// checks run for both projections.
TEST_F(RenderTest, CameraProjectsTheWorldAndBackOntoTheGround) {
  const DisplayState& d = engine->display();
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    GameObject* camGo = engine->CreateObject("Cam");
    camGo->transform().SetPosition({0, 20, -10});
    camGo->transform().LookAt({0, 0, 0});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = ortho;
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, d.width / 2.0f, 0.5f);
    EXPECT_NEAR(centre.y, d.height / 2.0f, 0.5f);
    EXPECT_GT(centre.z, 0);
    Vector3 right = cam->WorldToScreenPoint({5, 0, 0});
    EXPECT_GT(right.x, centre.x) << "+x is to the right";
    Vector3 ahead = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_GT(ahead.y, centre.y) << "+z is up the screen";
    // Projects ground points to the screen and back using only the screen x and y. The points have
    // y = 0, since the way back finds where the view ray meets the ground.
    for (Vector3 p : {Vector3{3, 0, 4}, Vector3{-7, 0, -2}}) {
      Vector3 s = cam->WorldToScreenPoint(p);
      auto back = cam->ScreenToGroundPoint({s.x, s.y});
      ASSERT_TRUE(back.has_value());
      EXPECT_NEAR(back->x, p.x, 1e-2f);
      EXPECT_NEAR(back->z, p.z, 1e-2f);
    }
    // The view direction is along (0, -20, 10) and this point is offset from the camera by (0, 10,
    // -30). Their dot product is -500, so the depth is negative.
    EXPECT_LT(cam->WorldToScreenPoint({0, 30, -40}).z, 0) << "behind the camera";
    // The frame after Destroy lets the first camera go before the second pass makes its own.
    engine->Destroy(camGo);
    Frames(1);
  }
}

// An interface source whose list the test fills by hand, standing in for a real interface.
class FixedUi : public UiDrawSource {
 public:
  UiDrawList list;
  const UiDrawList& DrawList() override { return list; }
};

TEST_F(RenderTest, MainCameraIsTheFirstEnabledOneAndNeverAGoneOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = engine->CreateObject("A")->AddComponent<Camera>();
  Camera* b = engine->CreateObject("B")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), a) << "first in object order";
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  a->SetEnabled(true);
  EXPECT_EQ(Camera::main(), a) << "order is kept, not the order of enabling";
  a->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), b) << "an inactive object's camera is not used";
  a->gameObject().SetActive(true);
  EXPECT_EQ(Camera::main(), a);

  engine->Destroy(&a->gameObject());
  Frames(1);
  EXPECT_EQ(Camera::main(), b) << "a destroyed camera is not returned";
  GameObject* tmpl = engine->CreateTemplate("CamTemplate");
  tmpl->AddComponent<Camera>();
  // This destroys the component alone, leaving its object, while the earlier case destroyed the
  // whole object. The template still has a camera, so a null result shows that templates are not
  // considered.
  engine->Destroy(b);
  Frames(1);
  EXPECT_EQ(Camera::main(), nullptr) << "a removed camera and a template's are not returned";
  Camera* c = engine->Instantiate(*tmpl)->GetComponent<Camera>();
  EXPECT_EQ(Camera::main(), c) << "a copy of the template is";

  NewEngine();
  EXPECT_EQ(Camera::main(), nullptr) << "nothing is left over from the last engine";
}

TEST_F(RenderTest, WorldAnchoredCommandsFollowTheirPointOnScreen) {
  GameObject* camGo = engine->CreateObject("Cam");
  camGo->transform().SetPosition({0, 20, -10});
  camGo->transform().LookAt({0, 0, 0});
  auto* cam = camGo->AddComponent<Camera>();
  FixedUi ui;
  UiDrawCmd bar;
  bar.rect = {-20, 10, 40, 5};  // a health bar above its tank
  bar.worldAnchor = Vector3{4, 1, 2};
  ui.list.cmds.push_back(bar);
  UiDrawCmd behind = bar;
  behind.worldAnchor = Vector3{0, 30, -40};
  ui.list.cmds.push_back(behind);
  UiDrawCmd plain;
  plain.rect = {1, 2, 3, 4};
  ui.list.cmds.push_back(plain);
  render->SetUiSource(&ui);
  Frames(1);
  const auto& cmds = render->lastFrame().ui.cmds;
  ASSERT_EQ(cmds.size(), 2u) << "the one behind the camera is dropped";
  Vector3 s = cam->WorldToScreenPoint({4, 1, 2});
  EXPECT_NEAR(cmds[0].rect.x, s.x - 20, 1e-3f);
  EXPECT_NEAR(cmds[0].rect.y, s.y + 10, 1e-3f);
  // The anchor is cleared once resolved, so the finished frame holds plain screen positions.
  EXPECT_FALSE(cmds[0].worldAnchor.has_value());
  // The plain command moves up to index 1 because the one before it was dropped.
  EXPECT_FLOAT_EQ(cmds[1].rect.x, 1);
}

TEST_F(RenderTest, TankCopiesShareTheTemplateMaterialAndPartsFollowTheRoot) {
  GameObject* tmpl = engine->CreateTemplate("Tank");
  TankParts parts = BuildTankModel(*engine, *tmpl);
  ASSERT_TRUE(parts.muzzle && parts.turret && parts.gun);
  GameObject* a = engine->Instantiate(*tmpl, {0, 0, 0}, Quaternion::identity());
  GameObject* b = engine->Instantiate(*tmpl, {10, 0, 0}, Quaternion::identity());
  auto ra = a->GetComponentsInChildren<MeshRenderer>();
  auto rb = b->GetComponentsInChildren<MeshRenderer>();
  ASSERT_GE(ra.size(), 5u);
  ASSERT_EQ(ra.size(), rb.size());
  // The value is set on the template's material after the copies were made, and they see it
  // because they hold the same material object. Changing it for one tank changes it for all that
  // share it.
  parts.bodyMaterial->SetInt("_hp", 300);
  EXPECT_EQ(ra[0]->material->GetInt("_hp"), 300);
  EXPECT_EQ(ra[0]->material.get(), rb[0]->material.get());
  parts.bodyMaterial->SetTextureOffset("_Alpha", {0, -0.5f});
  EXPECT_FLOAT_EQ(rb[0]->material->GetTextureOffset("_Alpha").y, -0.5f);
  // The muzzle sits ahead of the turret and turns with it.
  Transform* turret = b->transform().Find("Turret");
  Transform* muzzle = b->transform().Find("Turret/Gun/Muzzle");
  ASSERT_TRUE(turret && muzzle);
  EXPECT_GT(muzzle->position().z, turret->position().z);
  turret->SetLocalEulerAngles({0, 90, 0});
  // The tank stands at x = 10. A quarter turn swings the muzzle from +z to +x, so it must end more
  // than 1.5 units to the side.
  EXPECT_GT(muzzle->position().x, 11.5f);
  Frames(1);
  // Two copies' worth of meshes and no more: the template itself is not drawn.
  EXPECT_EQ(render->lastFrame().meshes.size(), ra.size() * 2);
}

TEST_F(RenderTest, ProceduralMeshesAreClosedWithOutwardNormals) {
  for (auto mesh : {Meshes::Box(), Meshes::Cylinder(7), Meshes::Cone(5)}) {
    SCOPED_TRACE(mesh->name);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    Vector3 centre = (mesh->boundsMin + mesh->boundsMax) * 0.5f;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
      Vector3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
              c = mesh->positions[mesh->indices[i + 2]];
      Vector3 face = (a + b + c) / 3.0f;
      Vector3 n = mesh->normals[mesh->indices[i]];
      // The normal must point the same way as the line from the mesh's centre to the face. This
      // test for outward works because these shapes are convex.
      EXPECT_GT(Vector3::Dot(n, face - centre), 0);
    }
    // The meshes are one unit tall, so a y scale is directly the height in world units.
    EXPECT_NEAR(mesh->boundsMax.y - mesh->boundsMin.y, 1, 1e-5f);
  }
}

TEST_F(RenderTest, AnimatorTriggerPlaysAClipAndReturnsToRest) {
  GameObject* gun = engine->CreateObject("Gun");
  gun->transform().SetLocalPosition({0, 1, 0.5f});
  auto* anim = gun->AddComponent<Animator>();
  // The clip moves the gun by -0.4 in z from its rest at 0.5. A reading below 0.3 at 0.1 s means
  // more than half of the recoil is applied; by 0.25 s the 0.2 s clip is over and the rest pose is
  // back.
  anim->clips.push_back({"Shoot", 0.2f, {0, 0, -0.4f}});
  anim->clips.push_back({"Hide", 0.1f, {}, {}, Vector3::zero(), true});
  Frames(1);
  anim->SetTrigger("Unknown");
  EXPECT_FALSE(anim->IsPlaying("Unknown"));
  anim->SetTrigger("Shoot");
  Seconds(0.1f);
  EXPECT_LT(gun->transform().localPosition().z, 0.3f) << "recoiled at mid-clip";
  Seconds(0.15f);
  EXPECT_FALSE(anim->IsPlaying("Shoot"));
  EXPECT_NEAR(gun->transform().localPosition().z, 0.5f, 1e-4f);
  anim->SetTrigger("Hide");
  // Three times the clip's 0.1 s, so a scale still at zero shows that the end pose is held.
  Seconds(0.3f);
  EXPECT_NEAR(gun->transform().localScale().x, 0, 1e-4f) << "a hold clip stays at its end";
}

// A motion turns by its rate times the named parameter. Unset, the parameter counts as 0 and the
// wheel stays still; at 2, 90 degrees per second for 0.25 s gives 45.
TEST_F(RenderTest, AnimatorFloatParameterScalesAMotion) {
  GameObject* wheel = engine->CreateObject("Wheel");
  auto* anim = wheel->AddComponent<Animator>();
  anim->motions.push_back({"Speed", {90, 0, 0}});
  Seconds(0.5f);
  EXPECT_NEAR(Quaternion::Angle(wheel->transform().localRotation(), Quaternion::identity()), 0, 1e-3f);
  anim->SetFloat("Speed", 2);
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 2);
  Seconds(0.25f);
  EXPECT_NEAR(Quaternion::Angle(wheel->transform().localRotation(), Quaternion::identity()), 45, 2);
}

// Failure is reported by the return value, and no file is left behind.
TEST_F(RenderTest, NullRendererCannotTakeScreenshots) {
  EXPECT_FALSE(render->TakeScreenshot((dataDir() / "x.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dataDir() / "x.png"));
  EXPECT_TRUE(render->backend().headless());
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {
// The shader reads generic inputs; the game's property names reach them only through the
// aliases it installs.
TEST(MaterialShaderInputs, GenericInputsComeFromOwnValuesOrTheGamesAliases) {
  Engine engine;  // the aliases are the engine's; a fresh one has none
  Material m;
  m.SetInt("_hp", 400);
  m.SetTextureOffset("_Alpha", {0.25f, -0.5f});
  // Without aliases the defaults hold: no segments and full visibility.
  EXPECT_EQ(m.ShaderInput(kShaderSegments, 0), 0) << "without aliases a game name means nothing to the shader";
  EXPECT_EQ(m.ShaderInput(kShaderVisibility, 1), 1);
  // Aliases are applied when an input is read, so they affect values set earlier. An _hp of 400
  // reads as 4 segments, an _Alpha y of -0.5 as visibility 0.5, and its x passes unchanged to the
  // pattern.
  SetMaterialAliases(GameMaterialAliases());
  EXPECT_FLOAT_EQ(m.ShaderInput(kShaderSegments, 0), 4);
  EXPECT_FLOAT_EQ(m.ShaderInput(kShaderVisibility, 1), 0.5f);
  EXPECT_FLOAT_EQ(m.ShaderInput(kShaderPattern, 0), 0.25f);
  m.SetFloat(std::string(kShaderSegments), 2);
  EXPECT_FLOAT_EQ(m.ShaderInput(kShaderSegments, 0), 2) << "the material's own input wins";
  // A material with none of these properties stays fully visible even with the aliases installed.
  Material plain;
  EXPECT_EQ(plain.ShaderInput(kShaderVisibility, 1), 1);
}
}  // namespace
}  // namespace ts
