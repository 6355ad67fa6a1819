/*
 * Turns a queue of raw input events into a state that stays fixed for a frame. BeginFrame clears
 * what lasted one frame, then replays the carried and queued events through Apply, which updates
 * the held sets, touches, axes and the event lists read by the widget layer. A release that would
 * hide a press made in the same frame is put off to the next BeginFrame. The functions in
 * namespace Input forward to the current engine's system and give neutral values without one.
 */
#include "platform/ui/input_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace ts {

// Looking up with find rather than operator[] keeps an unknown axis from being added to the map.
float InputSystem::GetAxis(std::string_view axis) const {
  auto it = axes_.find(axis);
  return it == axes_.end() ? 0.0f : it->second;
}

// Only the press frame counts, so holding the key does not repeat the action. Once TakeBack has
// run, all three sources read false until BeginFrame resets the flag.
bool InputSystem::backPressed() const {
  if (backTaken_) return false;
  return GetKeyDown("escape") || GetKeyDown("ac back") || GetButtonDown("back");
}

void InputSystem::BeginFrame(Engine& engine) {
  down_.clear();
  up_.clear();
  buttonsDown_.clear();
  buttonsUp_.clear();
  mouseDown_ = mouseUp_ = false;
  backTaken_ = false;
  scroll_ = 0;
  pointerEvents_.clear();
  pressEvents_.clear();
  // Fingers that ended last frame leave; the others start the frame stationary.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  // Runs before the replay, so a Began from last frame turns Stationary and the deltas collected
  // below cover this frame alone.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  std::vector<InputEvent> events;
  // Carried events are older than the queued ones and must go first. The swap also empties
  // carried_, which the loop below fills again for the next frame.
  events.swap(carried_);
  events.insert(events.end(), queue_.begin(), queue_.end());
  queue_.clear();
  // Keys and buttons whose release waits for the next frame: their later events wait too,
  // so they keep their order.
  std::set<std::string> waiting, waitingButtons;
  // Example: down, up, down of "w" in one frame. The first down is applied, the up is carried and
  // the second down waits behind it; the next frame applies both, so "w" reads as released and
  // pressed again.
  for (const InputEvent& e : events) {
    const bool key = e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp;
    const bool button = e.type == InputEventType::ButtonDown || e.type == InputEventType::ButtonUp;
    if ((key && waiting.count(e.key)) || (button && waitingButtons.count(e.key))) {
      carried_.push_back(e);
      continue;
    }
    // The held_ test matters after a loss of focus in the same frame: the key is still in down_
    // but already released, so its up need not wait.
    if (e.type == InputEventType::KeyUp && down_.count(e.key) && held_.count(e.key)) {
      waiting.insert(e.key);
      carried_.push_back(e);
      continue;
    }
    if (e.type == InputEventType::ButtonUp && buttonsDown_.count(e.key) && buttonsHeld_.count(e.key)) {
      waitingButtons.insert(e.key);
      carried_.push_back(e);
      continue;
    }
    Apply(engine, e);
  }
}

// Ends everything held as if the user had let go, adding pointer releases at the last known
// positions so that the widget layer sees each press end. down_ and buttonsDown_ stay, so a press
// from this frame still reads as one.
void InputSystem::ReleaseAll() {
  for (const auto& k : held_) up_.insert(k);
  held_.clear();
  for (const auto& b : buttonsHeld_) buttonsUp_.insert(b);
  buttonsHeld_.clear();
  for (auto& [name, v] : axes_) v = 0;
  if (mouseHeld_) {
    mouseHeld_ = false;
    mouseUp_ = true;
    pointerEvents_.push_back({.type = InputEventType::PointerUp, .key = "", .pointerId = -1, .position = mousePosition_});
  }
  for (Touch& t : touches_) {
    if (t.phase == TouchPhase::Ended) continue;
    t.phase = TouchPhase::Ended;
    pointerEvents_.push_back({.type = InputEventType::PointerUp, .key = "", .pointerId = t.fingerId, .position = t.position});
  }
}

// Applies one event to the state. Downs of something already held and ups of something not held
// change no button state, so the one-frame sets record real transitions only.
void InputSystem::Apply(Engine& engine, const InputEvent& e) {
  switch (e.type) {
    case InputEventType::KeyDown:
      if (held_.insert(e.key).second) down_.insert(e.key);  // key repeats are not new presses
      break;
    case InputEventType::KeyUp:
      if (held_.erase(e.key)) up_.insert(e.key);
      break;
    case InputEventType::ButtonDown:
      if (buttonsHeld_.insert(e.key).second) buttonsDown_.insert(e.key);
      break;
    case InputEventType::ButtonUp:
      if (buttonsHeld_.erase(e.key)) buttonsUp_.insert(e.key);
      break;
    case InputEventType::Axis:
      // Non-finite values become 0, since clamp would let a NaN through; 1.5 becomes 1.
      axes_[e.key] = std::isfinite(e.value) ? std::clamp(e.value, -1.0f, 1.0f) : 0.0f;
      break;
    case InputEventType::PointerDown:
    case InputEventType::PointerMove:
    case InputEventType::PointerUp: {
      // Pointer id -1 is the mouse, which never enters touches_. Its position is updated even when
      // the press or release itself is ignored below.
      if (e.pointerId == -1) {
        mousePosition_ = e.position;
        if (e.type == InputEventType::PointerDown) {
          if (mouseHeld_) break;  // a second down without an up: ignored
          mouseHeld_ = mouseDown_ = true;
        } else if (e.type == InputEventType::PointerUp) {
          if (!mouseHeld_) break;
          mouseHeld_ = false;
          mouseUp_ = true;
        }
        pointerEvents_.push_back(e);
        break;
      }
      // Ended touches are skipped, so a finger id that lifted this frame can go down again at once
      // as a new entry.
      auto it = std::find_if(touches_.begin(), touches_.end(),
                             [&](const Touch& t) { return t.fingerId == e.pointerId && t.phase != TouchPhase::Ended; });
      if (e.type == InputEventType::PointerDown) {
        if (it != touches_.end()) break;  // already down
        touches_.push_back({e.pointerId, e.position, {}, TouchPhase::Began});
      } else {
        if (it == touches_.end()) break;  // not down: a stray move or up
        // Deltas add up over the frame: moves of 3 and then 2 pixels give 5.
        it->deltaPosition += e.position - it->position;
        it->position = e.position;
        // A lift overrides any phase, while a move leaves Began in place so that the first frame
        // of a touch can still be recognised.
        if (e.type == InputEventType::PointerUp) it->phase = TouchPhase::Ended;
        else if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
      }
      pointerEvents_.push_back(e);
      break;
    }
    case InputEventType::Wheel:
      if (std::isfinite(e.value)) scroll_ += e.value;
      mousePosition_ = e.position;
      break;
    case InputEventType::Press:
      pressEvents_.push_back(e);
      break;
    case InputEventType::FocusLost:
      // A repeated loss of focus releases nothing a second time.
      if (focused_) ReleaseAll();
      focused_ = false;
      engine.display().focused = false;
      break;
    case InputEventType::FocusGained:
      focused_ = true;
      engine.display().focused = true;
      break;
    case InputEventType::Quit:
      engine.display().quitRequested = true;
      break;
  }
}

namespace {
InputSystem* Sys() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<InputSystem>() : nullptr;
}
}  // namespace

namespace Input {
bool GetKey(std::string_view key) { auto* s = Sys(); return s && s->GetKey(key); }
bool GetKeyDown(std::string_view key) { auto* s = Sys(); return s && s->GetKeyDown(key); }
bool GetKeyUp(std::string_view key) { auto* s = Sys(); return s && s->GetKeyUp(key); }
float GetAxis(std::string_view axis) { auto* s = Sys(); return s ? s->GetAxis(axis) : 0.0f; }
bool GetButton(std::string_view b) { auto* s = Sys(); return s && s->GetButton(b); }
bool GetButtonDown(std::string_view b) { auto* s = Sys(); return s && s->GetButtonDown(b); }
int touchCount() { auto* s = Sys(); return s ? s->touchCount() : 0; }
Touch GetTouch(int i) {
  auto* s = Sys();
  // The range check comes first because the member GetTouch uses at(), which throws on a bad
  // index.
  return s && i >= 0 && i < s->touchCount() ? s->GetTouch(i) : Touch{};
}
Vector2 mousePosition() { auto* s = Sys(); return s ? s->mousePosition() : Vector2{}; }
float mouseScrollDelta() { auto* s = Sys(); return s ? s->mouseScrollDelta() : 0.0f; }
bool backPressed() { auto* s = Sys(); return s && s->backPressed(); }
}  // namespace Input

}  // namespace ts
