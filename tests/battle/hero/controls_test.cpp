/*
 * Checks that touch, keyboard, gamepad and camera controls turn raw input into the hero's wishes
 * and the rig's position. Touch widgets are built by hand and their pointer handlers called
 * directly, so those effects are read back at once; keys and axes go through the input queue and
 * show after a frame. The movement sources share the hero's joystickDir, with isJoystickActive
 * marking a finger that takes precedence, while the attack area sets shootTrigger. The hero exists
 * before any control is added, and a frame is run after adding one so that it can pick up its
 * sizes and references.
 */
#include <gtest/gtest.h>

#include "battle/hero/aim_attack.h"
#include "battle/hero/camera_follow.h"
#include "battle/hero/hero_key_input.h"
#include "battle/hero/joysticks.h"
#include "platform/render/render_components.h"
#include "platform/ui/input_system.h"
#include "platform/ui/ui_system.h"
#include "tests/battle/hero/hero_fixture.h"

namespace ts::testing {
namespace {

class ControlsTest : public HeroFixture {
 protected:
  // The base fixture comes first because it supplies the engine; the UI is then installed before
  // the canvas and its widgets are made.
  void SetUp() override {
    HeroFixture::SetUp();
    UiSystems s = InstallUi(*engine);
    input = &s.input;
    canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    MakeHero();
  }
  // Both anchors sit on the parent's lower left corner, so pos is measured from there and size is
  // the real size. Callers that want a widget centred in its parent move both anchors to 0.5
  // afterwards.
  RectTransform* Widget(const char* name, Transform& parent, Vector2 pos, Vector2 size, bool raycast) {
    GameObject* go = engine->CreateObject(name, &parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    go->AddComponent<Image>()->raycastTarget = raycast;
    return rt;
  }
  static PointerEventData Finger(int id, Vector2 p) {
    PointerEventData e;
    e.pointerId = id;
    e.position = p;
    return e;
  }
  void Key(InputEventType t, const char* key) { input->Queue(InputEvent{t, key}); }

  InputSystem* input = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(ControlsTest, FixedJoystickTracksOneFingerAndLetsTheAxisPassTheRim) {
  RectTransform* base = Widget("Joystick", canvas->transform(), {200, 200}, {200, 200}, true);
  RectTransform* knob = Widget("Knob", base->transform(), {0, 0}, {80, 80}, false);
  knob->anchorMin = knob->anchorMax = {0.5f, 0.5f};
  auto* joy = base->gameObject().AddComponent<MoveJoystick>();
  // Set before the first frame runs, since the joystick reads its radius and resting place then.
  joy->centerJoystick = knob->gameObject().GetComponent<Image>();
  Frames(1);
  // Half the width of the 200-unit base; offsets are divided by this to give the axis.
  ASSERT_FLOAT_EQ(joy->maxRadius, 100);
  ASSERT_EQ(joy->startCenterPosition, Vector2(200, 200));

  joy->OnPointerDown(Finger(3, {210, 200}));
  EXPECT_TRUE(hero->isJoystickActive);
  // Ten units right of the centre over a radius of 100.
  EXPECT_NEAR(hero->joystickDir.x, 0.1f, 1e-5f);
  joy->OnPointerDown(Finger(4, {100, 100}));  // a second finger is ignored
  joy->OnDrag(Finger(4, {100, 100}));
  EXPECT_NEAR(hero->joystickDir.x, 0.1f, 1e-5f);
  joy->OnDrag(Finger(3, {200, 450}));  // 2.5 radii up
  // The finger is 250 units above the centre, giving 2.5 on the axis, while the knob is drawn at
  // most one radius out, at 200 + 100 = 300.
  EXPECT_NEAR(hero->joystickDir.z, 2.5f, 1e-5f) << "the axis is not limited";
  EXPECT_NEAR(knob->position().y, 300, 1e-3f) << "the knob stays on the rim";
  joy->OnPointerUp(Finger(4, {0, 0}));
  EXPECT_TRUE(hero->isJoystickActive) << "the other finger's release changes nothing";
  joy->OnPointerUp(Finger(3, {200, 450}));
  EXPECT_EQ(hero->joystickDir, Vector3::zero());
  EXPECT_FALSE(hero->isJoystickActive);
  EXPECT_EQ(knob->position(), Vector3(200, 200, 0));
  EXPECT_EQ(joy->touchId, -1);
  // The mouse counts as a finger of its own.
  joy->OnPointerDown(Finger(-1, {200, 150}));
  EXPECT_NEAR(hero->joystickDir.z, -0.5f, 1e-5f);
  // The mouse's id, -1, is also what touchId holds at rest, so the id alone cannot tell a held
  // mouse from an idle joystick. A touch arriving now must still be ignored.
  joy->OnPointerDown(Finger(0, {300, 300}));
  EXPECT_NEAR(hero->joystickDir.z, -0.5f, 1e-5f);
  joy->OnPointerUp(Finger(-1, {200, 150}));
  EXPECT_EQ(hero->joystickDir, Vector3::zero());
}

TEST_F(ControlsTest, FloatingJoystickLandsInsideItsAccessRectangle) {
  // The area covers 0 to 600 on both axes, so positions inside it equal screen positions.
  RectTransform* area = Widget("JoystickArea", canvas->transform(), {300, 300}, {600, 600}, true);
  RectTransform* access = Widget("Access", area->transform(), {0, 0}, {300, 200}, false);
  access->anchorMin = access->anchorMax = {0.5f, 0.5f};  // centred on (300, 300)
  RectTransform* bkg = Widget("Bkg", area->transform(), {200, 200}, {160, 160}, false);
  RectTransform* knob = Widget("Knob", bkg->transform(), {0, 0}, {60, 60}, false);
  knob->anchorMin = knob->anchorMax = {0.5f, 0.5f};
  auto* joy = area->gameObject().AddComponent<MoveJoystick2>();
  joy->centerJoystick = knob->gameObject().GetComponent<Image>();
  joy->bkgJoystick = bkg->gameObject().GetComponent<Image>();
  joy->accessMoveRect = access;
  Frames(1);
  EXPECT_FLOAT_EQ(joy->maxRadius, 80);
  struct Case {
    Vector2 touch, landed;
  };
  // The access rectangle spans x 150 to 450 and y 200 to 400, and a touch outside is moved to its
  // nearest point: (10, 590) lands at (150, 400). One inside stays where it is.
  for (const Case& c : {Case{{320, 310}, {320, 310}}, Case{{10, 590}, {150, 400}}, Case{{590, 250}, {450, 250}}}) {
    joy->OnPointerDown(Finger(1, c.touch));
    Vector3 p = bkg->position();
    EXPECT_NEAR(p.x, c.landed.x, 1e-3f);
    EXPECT_NEAR(p.y, c.landed.y, 1e-3f);
    EXPECT_TRUE(hero->isJoystickActive);
    // The drag is measured from where the base landed, not from where the finger first touched: 40
    // units over a radius of 80 give 0.5.
    joy->OnDrag(Finger(1, c.landed + Vector2(40, 0)));
    EXPECT_NEAR(hero->joystickDir.x, 0.5f, 1e-4f);
    joy->OnPointerUp(Finger(1, c.landed));
    EXPECT_EQ(bkg->position(), Vector3(200, 200, 0)) << "back at rest";
    EXPECT_EQ(hero->joystickDir, Vector3::zero());
  }
}

TEST_F(ControlsTest, KeysAndStickWriteTheSameWishAsTheJoystick) {
  auto* keys = canvas->AddComponent<HeroKeyInput>();
  struct Step {
    InputEventType type;
    const char* key;
    float value;
    Vector3 wish;
  };
  // One over the square root of two: two keys at once still give a wish of length 1, so diagonals
  // are no faster.
  const float d = 0.70710677f;
  // The steps build on one another, since a key stays held until its own release. The stick's
  // vertical axis is turned round, so -0.6 means forward, and a small reading of 0.1 counts as no
  // input.
  const Step steps[] = {
      {InputEventType::KeyDown, "w", 0, {0, 0, 1}},     {InputEventType::KeyDown, "d", 0, {d, 0, d}},
      {InputEventType::KeyUp, "w", 0, {1, 0, 0}},       {InputEventType::KeyUp, "d", 0, {0, 0, 0}},
      {InputEventType::KeyDown, "left", 0, {-1, 0, 0}}, {InputEventType::KeyUp, "left", 0, {0, 0, 0}},
      {InputEventType::Axis, "lefty", -0.6f, {0, 0, 0.6f}}, {InputEventType::Axis, "lefty", 0.1f, {0, 0, 0}},
  };
  for (const Step& s : steps) {
    input->Queue(InputEvent{s.type, s.key, -1, {}, s.value});
    Frames(1);
    EXPECT_NEAR((hero->joystickDir - s.wish).magnitude(), 0, 1e-5f) << s.key << " " << s.value;
  }
  // A finger on the joystick wins; releasing the keys then leaves its wish alone.
  Key(InputEventType::KeyDown, "s");
  Frames(1);
  // Stands in for a finger on the joystick while the key is still held; the release must not then
  // write zero over the finger's wish.
  hero->isJoystickActive = true;
  hero->joystickDir = {0.3f, 0, 0};
  Key(InputEventType::KeyUp, "s");
  Frames(2);
  EXPECT_EQ(hero->joystickDir, Vector3(0.3f, 0, 0));
  (void)keys;
}

TEST_F(ControlsTest, AttackAreaStartsShootingAtOnceAndFingerUpStops) {
  RectTransform* area = Widget("AttackArea", canvas->transform(), {900, 300}, {600, 600}, true);
  area->gameObject().AddComponent<AimAttack>();
  Frames(1);
  // No finger has touched the area yet: shooting starts from adding the component and running a
  // frame.
  EXPECT_TRUE(hero->shootTrigger);
  area->gameObject().GetComponent<AimAttack>()->OnPointerUp(Finger(1, {900, 300}));
  EXPECT_FALSE(hero->shootTrigger);
  area->gameObject().GetComponent<AimAttack>()->OnPointerDown(Finger(1, {900, 300}));
  EXPECT_TRUE(hero->shootTrigger);
}

TEST_F(ControlsTest, CameraRigFollowsInUnscaledTimeAndLeansToTheTarget) {
  GameObject* rig = engine->CreateObject("Rig");
  auto* follow = rig->AddComponent<CameraFollow>();
  follow->m_DampTime = 0.2f;
  engine->CreateObject("Cam", &rig->transform())->AddComponent<Camera>();
  Frames(2);
  ASSERT_EQ(follow->playerToFollowTransform.get(), &hero->transform());
  hero->transform().SetPosition({10, 0, 0});
  // The body is moved together with the transform so that physics and the scene agree on where the
  // hero is.
  body->SetPosition({10, 0, 0});
  gm->PauseGame();
  // Two seconds are ten damping times, ample for the rig to settle within the tolerance.
  engine->RunSeconds(2);
  EXPECT_NEAR(rig->transform().position().x, 10, 0.05f) << "moves while the battle is paused";
  gm->ResumeGame();
  follow->useAimOffset = true;
  MakeEnemyBox({20, 1, 10});
  engine->RunSeconds(2);
  // The enemy is 10 units away along both x and z. The rig leans by a fifth of that sideways, to
  // 12, and by 0.12 of it in depth, to 1.2.
  EXPECT_NEAR(rig->transform().position().x, 10 + 10 * 0.2f, 0.1f);
  EXPECT_NEAR(rig->transform().position().z, 10 * 0.12f, 0.1f);
}

// Without these components both children would inherit the parent's turn of 70 degrees. The first
// is checked for its heading alone, the second for its whole rotation.
TEST_F(ControlsTest, UprightHelpers) {
  GameObject* parent = engine->CreateObject("P");
  parent->transform().SetRotation(Quaternion::Euler(0, 70, 0));
  GameObject* a = engine->CreateObject("A", &parent->transform());
  a->AddComponent<NoRotatable>();
  GameObject* b = engine->CreateObject("B", &parent->transform());
  b->AddComponent<ResetRotation>();
  Frames(1);
  EXPECT_NEAR(a->transform().eulerAngles().y, 0, 0.01f);
  EXPECT_LT(Quaternion::Angle(b->transform().rotation(), Quaternion::identity()), 0.01f);
}

}  // namespace
}  // namespace ts::testing
