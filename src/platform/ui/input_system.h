#pragma once
// One input state for keyboard, mouse, touch and gamepad. The window backend, the script
// player and tests queue InputEvents; at the start of each frame the input system applies
// them in order, so game code reads a stable state for the whole frame:
//   Input::GetKey("w")  held;  GetKeyDown / GetKeyUp: changed this frame.
// Key names are SDL's in lower case ("w", "escape", "space", "left shift"); gamepad axes and
// buttons use SDL GameController names ("leftx", "a", "back").
//
// A key or gamepad button pressed and released within one frame still counts: it reads as
// pressed and held for that frame, and its release (with any later event of the same key
// in that frame) is applied at the start of the next one.
//
// Losing focus releases everything held (keys, buttons, axes, pointers), so nothing stays
// pressed while the game is in the background.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_system.h"
#include "platform/frontend.h"
#include "platform/vector.h"

namespace ts {

class Engine;

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels, origin bottom-left
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

class InputSystem : public EngineSystem {
 public:
  static constexpr int kOrder = 100;  // before the widgets dispatch pointer events
  int order() const override { return kOrder; }

  /// Adds an event for the next frame's BeginFrame (main thread).
  void Queue(InputEvent e) { queue_.push_back(std::move(e)); }
  /// The events this frame's BeginFrame is about to apply (a recorder reads them first).
  const std::vector<InputEvent>& queued() const { return queue_; }
  void BeginFrame(Engine& engine) override;

  bool GetKey(std::string_view key) const { return held_.count(std::string(key)) != 0; }
  bool GetKeyDown(std::string_view key) const { return down_.count(std::string(key)) != 0; }
  bool GetKeyUp(std::string_view key) const { return up_.count(std::string(key)) != 0; }
  bool anyKeyDown() const { return !down_.empty(); }

  bool GetButton(std::string_view b) const { return buttonsHeld_.count(std::string(b)) != 0; }
  bool GetButtonDown(std::string_view b) const { return buttonsDown_.count(std::string(b)) != 0; }
  bool GetButtonUp(std::string_view b) const { return buttonsUp_.count(std::string(b)) != 0; }
  /// Gamepad axis, -1..1 (0 when never moved).
  float GetAxis(std::string_view axis) const;

  /// Fingers and test-driver pointers (not the mouse), in the order they went down. A
  /// finger that lifted this frame is listed once more with phase Ended.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
  Vector2 mousePosition() const { return mousePosition_; }
  bool GetMouseButton() const { return mouseHeld_; }
  bool GetMouseButtonDown() const { return mouseDown_; }
  bool GetMouseButtonUp() const { return mouseUp_; }
  /// Mouse-wheel steps this frame (+ away from the user), and where the mouse was.
  float mouseScrollDelta() const { return scroll_; }

  /// The back action this frame: Escape, the Android back key ("ac back") or the gamepad's
  /// "back" button.
  bool backPressed() const;
  /// Marks this frame's back press as handled: backPressed() reads false until the next
  /// frame (the widget layer does this when a panel takes it).
  void TakeBack() { backTaken_ = true; }
  bool focused() const { return focused_; }

  /// Pointer events applied this frame, in order (the widget layer dispatches these),
  /// including the releases that a loss of focus adds.
  const std::vector<InputEvent>& pointerEvents() const { return pointerEvents_; }
  /// Press events (test driver) applied this frame.
  const std::vector<InputEvent>& pressEvents() const { return pressEvents_; }

 private:
  void Apply(Engine& engine, const InputEvent& e);
  void ReleaseAll();

  std::vector<InputEvent> queue_;
  /// Releases of keys and buttons pressed in the same frame, for the next frame.
  std::vector<InputEvent> carried_;
  std::set<std::string> held_, down_, up_;
  std::set<std::string> buttonsHeld_, buttonsDown_, buttonsUp_;
  std::map<std::string, float, std::less<>> axes_;
  std::vector<Touch> touches_;
  Vector2 mousePosition_;
  float scroll_ = 0;
  bool mouseHeld_ = false, mouseDown_ = false, mouseUp_ = false;
  bool focused_ = true;
  bool backTaken_ = false;
  std::vector<InputEvent> pointerEvents_, pressEvents_;
};

/// Shorthands over the running engine's input system (false / 0 when there is none).
namespace Input {
bool GetKey(std::string_view key);
bool GetKeyDown(std::string_view key);
bool GetKeyUp(std::string_view key);
float GetAxis(std::string_view axis);
bool GetButton(std::string_view button);
bool GetButtonDown(std::string_view button);
int touchCount();
Touch GetTouch(int i);
Vector2 mousePosition();
float mouseScrollDelta();
bool backPressed();
}  // namespace Input

}  // namespace ts
