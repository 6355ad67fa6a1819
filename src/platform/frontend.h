#pragma once
// What the window backend, the input layer, the interface widgets and the renderer share,
// so each can be built and tested alone (game code needs none of it):
//  - InputEvent: platform-neutral input (the SDL backend, the --script player and tests
//    all produce these; the input system consumes them);
//  - UiDrawList / UiDrawSource: what the widget layer asks the renderer to draw;
//  - ScreenshotRequest: a PNG capture asked for by a script or a test.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/display.h"
#include "platform/vector.h"

namespace ts {


enum class InputEventType {
  KeyDown,       // key: SDL key name in lower case ("w", "escape", "space", "left")
  KeyUp,
  PointerDown,   // pointerId, position
  PointerMove,
  PointerUp,
  Axis,          // gamepad axis name ("leftx", "lefty", "rightx", "righty", "lefttrigger", ...), value -1..1
  ButtonDown,    // gamepad button name ("a", "b", "back", "start", ...)
  ButtonUp,
  Wheel,         // mouse wheel: value = steps away from the user (+) or towards (-), position
  Press,         // test driver: press and release the widget whose object is named `key`
  FocusLost,
  FocusGained,
  Quit,
};

/// Pointer ids: -1 the mouse, 0.. fingers, 1000.. the test driver.
struct InputEvent {
  InputEventType type;
  std::string key{};
  int pointerId = -1;
  Vector2 position{};  // pixels, origin bottom-left
  float value = 0;
};

enum class UiFill { None, Horizontal, Vertical, Radial360 };
enum class UiTextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

struct UiDrawCmd {
  enum Kind { Quad, Text } kind = Quad;
  UiRect rect;
  Color color = Color::white();
  std::string sprite;           // Quad: named sprite ("" plain colour; "circle", "ring", "arrow", "rounded", ...)
  UiFill fill = UiFill::None;   // Quad: partial fill
  float fillAmount = 1;
  int fillOrigin = 0;
  std::string text;             // Text
  float fontSize = 24;          // Text, pixels
  UiTextAlign align = UiTextAlign::MiddleCenter;
  std::optional<Vector3> worldAnchor;  // set: rect is relative to this world point's screen position
  std::optional<UiRect> clip;
};

struct UiDrawList {
  std::vector<UiDrawCmd> cmds;  // back to front
};

/// Implemented by the widget layer; the renderer draws what it returns each frame.
class UiDrawSource {
 public:
  virtual ~UiDrawSource() = default;
  virtual const UiDrawList& DrawList() = 0;
};

/// Implemented by the renderer; false when it cannot capture (the null renderer).
class ScreenshotTaker {
 public:
  virtual ~ScreenshotTaker() = default;
  virtual bool TakeScreenshot(const std::string& pngPath) = 0;
};

}  // namespace ts
