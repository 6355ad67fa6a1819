// SDL events as the window converts them into input events (synthetic events, no
// window needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/render/window.h"

namespace ts {
namespace {

// Send passes a hand-built SDL event through HandleEvent, which has two outputs: input events,
// collected in order in events, and changes to display. Tests check both. gtest makes a new
// fixture for each test, so finger ids handed out in one test do not carry over to the next.
class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = SdlWindow::Detached();
    display.width = 800;
    display.height = 600;
    display.pixelScale = 2;  // HiDPI: 400 x 300 points
  }
  void Send(const SDL_Event& e) {
    window->HandleEvent(e, display, [this](const InputEvent& ev) { events.push_back(ev); });
  }
  // SDL gives finger positions as fractions of the window, 0 to 1 with y growing downwards, so
  // they scale by the drawable size and not by pixelScale.
  SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  std::unique_ptr<SdlWindow> window;
  DisplayState display;
  std::vector<InputEvent> events;
};

// Finger 9001 takes id 0 and 42 takes id 1. Lifting 9001 frees 0 while 1 is still held, so finger
// 7 gets 0 and not 2. For the first touch x is 0.25 * 800 = 200 and y is (1 - 0.25) * 600 = 450.
TEST_F(WindowEventsTest, FingersGetTheLowestFreeIdAndBottomLeftPixels) {
  Send(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f));
  Send(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERUP, 9001, 0.25f, 0.25f));
  Send(Finger(SDL_FINGERDOWN, 7, 0.75f, 0.75f));
  Send(Finger(SDL_FINGERMOTION, 555, 0.1f, 0.1f));  // never went down: ignored
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, InputEventType::PointerDown);
  EXPECT_EQ(events[0].pointerId, 0);
  EXPECT_FLOAT_EQ(events[0].position.x, 200);
  EXPECT_FLOAT_EQ(events[0].position.y, 450) << "origin bottom-left";
  EXPECT_EQ(events[1].pointerId, 1);
  EXPECT_EQ(events[2].type, InputEventType::PointerUp);
  EXPECT_EQ(events[2].pointerId, 0);
  EXPECT_EQ(events[3].pointerId, 0) << "the freed id is reused";
}

TEST_F(WindowEventsTest, MouseIsInDrawablePixelsAndTouchEchoesAreDropped) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // Mouse positions come in points from the top left: x becomes 100 * 2 = 200 and y becomes 600 -
  // 50 * 2 = 500.
  e.button.x = 100;
  e.button.y = 50;
  Send(e);
  // SDL marks mouse events it makes up from touches with this id. The finger event already reports
  // the press, so passing the echo on would count it twice.
  e.button.which = SDL_TOUCH_MOUSEID;
  Send(e);
  e.button.which = 0;
  e.button.button = SDL_BUTTON_RIGHT;
  Send(e);
  ASSERT_EQ(events.size(), 1u);
  // The mouse has the id -1, which cannot clash with finger ids, as those start at 0.
  EXPECT_EQ(events[0].pointerId, -1);
  EXPECT_FLOAT_EQ(events[0].position.x, 200);
  EXPECT_FLOAT_EQ(events[0].position.y, 500);
}

TEST_F(WindowEventsTest, KeysControllerFocusAndQuit) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  Send(k);
  k.key.repeat = 1;
  Send(k);  // auto-repeat is not a new press
  k.key.repeat = 0;
  k.type = SDL_KEYUP;
  k.key.keysym.sym = SDLK_w;
  Send(k);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // The lowest 16-bit value is one further from zero than the highest, 32767, yet the result must
  // still be -1.
  a.caxis.value = -32768;
  Send(a);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;
  Send(b);
  SDL_Event f{};
  f.type = SDL_WINDOWEVENT;
  f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Send(f);
  SDL_Event q{};
  q.type = SDL_QUIT;
  Send(q);
  // Seven events go in and six come out, because the repeated escape is dropped.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].key, "escape");
  EXPECT_EQ(events[1].type, InputEventType::KeyUp);
  EXPECT_EQ(events[1].key, "w");
  EXPECT_EQ(events[2].key, "leftx");
  EXPECT_FLOAT_EQ(events[2].value, -1);
  EXPECT_EQ(events[3].key, "back");
  EXPECT_EQ(events[4].type, InputEventType::FocusLost);
  EXPECT_FALSE(display.focused);
  EXPECT_EQ(events[5].type, InputEventType::Quit);
  EXPECT_TRUE(display.quitRequested);
}

}  // namespace
}  // namespace ts
