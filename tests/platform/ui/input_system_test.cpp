/*
 * Feeds raw input events to the input system and checks what game code then reads from it. Events
 * wait in a queue until a frame starts, so the tests queue first, run Frames and only then read.
 * Keys and buttons have a held state plus pressed and released flags that last one frame, which is
 * why many checks are repeated after a further frame. The static Input calls and the fixture's
 * input object read the same state.
 */
#include "platform/ui/input_system.h"

#include "tests/platform/ui/ui_fixture.h"

namespace ts::testing {
namespace {

using InputSystemTest = UiFixture;

TEST_F(InputSystemTest, BackActionComesFromEscapeTheAndroidBackKeyOrTheGamepad) {
  const InputEvent backs[] = {
      {.type = InputEventType::KeyDown, .key = "escape"},
      {.type = InputEventType::KeyDown, .key = "ac back"},
      {.type = InputEventType::ButtonDown, .key = "back"},
  };
  for (const InputEvent& e : backs) {
    SCOPED_TRACE(e.key);
    input->Queue(e);
    Frames(1);
    EXPECT_TRUE(Input::backPressed());
    Frames(1);  // held, not pressed again
    EXPECT_FALSE(Input::backPressed());
    // The source is let go before the next one is tried, in the event kind that matches its press,
    // so each press starts with nothing held.
    input->Queue({.type = e.type == InputEventType::KeyDown ? InputEventType::KeyUp : InputEventType::ButtonUp,
                  .key = e.key});
    Frames(1);
  }
  // An ordinary key serves as the counterexample: it must not count as the back action.
  input->Queue({.type = InputEventType::KeyDown, .key = "w"});
  Frames(1);
  EXPECT_FALSE(Input::backPressed());
}

TEST_F(InputSystemTest, ATapInsideOneFrameReadsAsOnePressHeldForThatFrame) {
  using T = InputEventType;
  // A key and a gamepad button pressed and released before the frame starts.
  input->Queue({.type = T::KeyDown, .key = "q"});
  input->Queue({.type = T::KeyUp, .key = "q"});
  input->Queue({.type = T::ButtonDown, .key = "a"});
  input->Queue({.type = T::ButtonUp, .key = "a"});
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown("q"));
  EXPECT_TRUE(Input::GetKey("q"));
  // The release arrived in the same frame as the press but is held over to the next one. Applied
  // at once, it would leave GetKey false and the tap unseen by code that polls the held state.
  EXPECT_FALSE(Input::GetKeyUp("q"));
  EXPECT_TRUE(Input::GetButtonDown("a"));
  EXPECT_TRUE(Input::GetButton("a"));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown("q"));
  EXPECT_FALSE(Input::GetKey("q"));
  EXPECT_TRUE(Input::GetKeyUp("q"));
  EXPECT_FALSE(Input::GetButton("a"));
  EXPECT_TRUE(input->GetButtonUp("a"));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyUp("q"));

  // Two taps in one frame: the second waits for the next frame, in order; other keys are
  // not held back.
  for (int i = 0; i < 2; ++i) {
    input->Queue({.type = T::KeyDown, .key = "e"});
    input->Queue({.type = T::KeyUp, .key = "e"});
  }
  // This press is queued behind four events for "e", two of which have to wait, and is still
  // applied in the first frame.
  input->Queue({.type = T::KeyDown, .key = "w"});
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown("e"));
  EXPECT_TRUE(Input::GetKey("w"));
  Frames(1);  // the first release, then the second press
  EXPECT_TRUE(Input::GetKeyUp("e"));
  EXPECT_TRUE(Input::GetKeyDown("e"));
  EXPECT_TRUE(Input::GetKey("e"));
  // The two taps take three frames in all: press, then release with the second press, then the
  // last release.
  Frames(1);
  EXPECT_FALSE(Input::GetKey("e"));
  EXPECT_TRUE(Input::GetKeyUp("e"));

  // A release in a later frame is applied at once; losing focus still lets go of a tap.
  input->Queue({.type = T::KeyDown, .key = "d"});
  Frames(1);
  input->Queue({.type = T::KeyUp, .key = "d"});
  Frames(1);
  EXPECT_FALSE(Input::GetKey("d"));
  EXPECT_TRUE(Input::GetKeyUp("d"));
  input->Queue({.type = T::KeyDown, .key = "s"});
  input->Queue({.type = T::KeyUp, .key = "s"});
  input->Queue({.type = T::FocusLost});
  Frames(1);
  // Losing focus drops the key within the same frame, so the tap is not held for a frame as it was
  // above, and its delayed release leaves nothing behind.
  EXPECT_FALSE(Input::GetKey("s"));
  Frames(1);
  EXPECT_FALSE(Input::GetKey("s"));
  EXPECT_FALSE(Input::GetKeyDown("s"));
}

TEST_F(InputSystemTest, AxesAreClampedAndTouchesKeepTheirPhases) {
  input->Queue({.type = InputEventType::Axis, .key = "leftx", .value = 0.7f});
  // Values outside -1 to 1 are clamped, so -3 reads as -1; NaN reads as 0, as does an axis that
  // never sent an event.
  input->Queue({.type = InputEventType::Axis, .key = "lefty", .value = -3});
  input->Queue({.type = InputEventType::Axis, .key = "righty", .value = std::nanf("")});
  Pointer(InputEventType::PointerDown, 4, {10, 10});
  // Pointer id -1 stands for the mouse: it shows up as a mouse button and not in the touch count.
  Pointer(InputEventType::PointerDown, -1, {5, 5});
  Frames(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("leftx"), 0.7f);
  EXPECT_FLOAT_EQ(Input::GetAxis("lefty"), -1);
  EXPECT_FLOAT_EQ(Input::GetAxis("righty"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("never"), 0);
  ASSERT_EQ(Input::touchCount(), 1);  // the mouse is not a touch
  EXPECT_TRUE(input->GetMouseButtonDown());
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Pointer(InputEventType::PointerMove, 4, {15, 10});
  Pointer(InputEventType::PointerMove, 4, {20, 12});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Two moves in one frame add up to a single delta, from (10, 10) to (20, 12).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, 2}));
  Pointer(InputEventType::PointerUp, 4, {20, 12});
  Pointer(InputEventType::PointerUp, 9, {0, 0});  // never went down: ignored
  Frames(1);
  // A lifted touch stays listed for one more frame with the phase Ended, so game code can see the
  // release before it disappears.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  input->Queue({.type = InputEventType::Quit});
  Frames(1);
  // The quit event only raises a flag on the display for the run loop to read.
  EXPECT_TRUE(engine->display().quitRequested);
}

}  // namespace
}  // namespace ts::testing
