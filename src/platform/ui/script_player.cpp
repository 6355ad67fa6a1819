/*
 * Replays a frame-sorted command list against the engine through a cursor, next_, that only moves
 * forward. BeginFrame takes every command now due: display sizes and presses act at once, input
 * events are queued for the input system, and screenshots, hashes and quits are set aside in
 * atEnd_. EndFrame then runs those, so it must follow BeginFrame within the same frame. Failures
 * are collected with their script line and the replay goes on, except that the first hash mismatch
 * also requests a quit.
 */
#include "platform/ui/script_player.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/frontend.h"
#include "platform/log.h"
#include "platform/ui/input_system.h"
#include "platform/ui/ui_system.h"
#include "platform/world_hash.h"

namespace ts {

ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> commands, std::string sourceName)
    : commands_(std::move(commands)), source_(std::move(sourceName)) {
  // The sort is stable so that commands of one frame keep their file order. BeginFrame's cursor
  // and StepFor's binary search both need ascending frames, and leaving commands_ unchanged
  // afterwards keeps the pointers in atEnd_ valid.
  std::stable_sort(commands_.begin(), commands_.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
}

std::unique_ptr<ScriptPlayer> ScriptPlayer::Load(const std::filesystem::path& file, std::string* error) {
  std::string why;
  std::optional<std::string> text = ReadFileCapped(file, kMaxScriptBytes, &why);
  if (!text) {
    if (error) *error = "cannot read the script " + file.string() + ": " + why;
    return nullptr;
  }
  ScriptParseResult r = ParseScript(*text, file.string());
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return nullptr;
  }
  return std::make_unique<ScriptPlayer>(std::move(r.commands), file.string());
}

void ScriptPlayer::Fail(const ScriptCommand& c, const std::string& what) {
  std::string msg = source_ + ":" + std::to_string(c.line) + ": " + what;
  Log::Error(msg);
  errors_.push_back(std::move(msg));
}

// Finds the first command of exactly this frame, then scans that frame's commands; when several
// step lines share a frame, the last one wins. It doesn't use next_, so it can be asked before or
// after BeginFrame.
std::optional<float> ScriptPlayer::StepFor(uint64_t frame) const {
  auto it = std::lower_bound(commands_.begin(), commands_.end(), frame,
                             [](const ScriptCommand& c, uint64_t f) { return c.frame < f; });
  std::optional<float> step;
  for (; it != commands_.end() && it->frame == frame; ++it)
    if (it->verb == ScriptVerb::Step) step = it->value;
  return step;
}

// Looks only at the last command after sorting, so an end line with anything behind it gives
// nullptr. The pointer refers into commands_ and lives as long as the player.
const ScriptCommand* ScriptPlayer::endLine() const {
  return !commands_.empty() && commands_.back().verb == ScriptVerb::End ? &commands_.back() : nullptr;
}

void ScriptPlayer::BeginFrame(Engine& engine) {
  atEnd_.clear();
  pressed_.clear();
  const uint64_t frame = engine.frameCount();
  InputSystem* input = engine.GetSystem<InputSystem>();
  const DisplayState& d = engine.display();
  // Turns fractions from the top-left into pixels from the bottom-left, hence the flipped y: on a
  // 1280x720 display, (0.5, 0.8) becomes (640, 144). `d` is a reference, so a display line earlier
  // in the same frame already counts.
  auto toPixels = [&](Vector2 f) {
    return Vector2{f.x * static_cast<float>(d.width), (1 - f.y) * static_cast<float>(d.height)};
  };
  // Using <= rather than == also picks up commands whose frame has passed, such as frame 0 when
  // counting starts at 1.
  for (; next_ < commands_.size() && commands_[next_].frame <= frame; ++next_) {
    const ScriptCommand& c = commands_[next_];
    if (RunsAtEnd(c)) {
      atEnd_.push_back(&c);
      continue;
    }
    if (c.verb == ScriptVerb::Step) continue;  // the loop that ticks the engine reads these
    if (c.verb == ScriptVerb::Display) {
      engine.display().width = c.width;
      engine.display().height = c.height;
      continue;
    }
    if (c.verb == ScriptVerb::Press) {
      // The name is kept even if the press then fails, so pressed_ lists attempts.
      pressed_.push_back(c.arg);
      UiSystem* ui = engine.GetSystem<UiSystem>();
      if (!ui) {
        Fail(c, "press " + c.arg + ": this run has no widget layer");
        continue;
      }
      std::string err = ui->Press(c.arg);
      if (!err.empty()) Fail(c, "press " + c.arg + ": " + err);
      continue;
    }
    // Tested only here because the commands handled above work without an input system.
    if (!input) {
      Fail(c, "this run has no input system");
      continue;
    }
    InputEvent e;
    switch (c.verb) {
      case ScriptVerb::KeyDown: e.type = InputEventType::KeyDown; e.key = c.arg; break;
      case ScriptVerb::KeyUp: e.type = InputEventType::KeyUp; e.key = c.arg; break;
      case ScriptVerb::ButtonDown: e.type = InputEventType::ButtonDown; e.key = c.arg; break;
      case ScriptVerb::ButtonUp: e.type = InputEventType::ButtonUp; e.key = c.arg; break;
      case ScriptVerb::Axis: e.type = InputEventType::Axis; e.key = c.arg; e.value = c.value; break;
      case ScriptVerb::PointerDown:
      case ScriptVerb::PointerMove:
      case ScriptVerb::PointerUp:
        e.type = c.verb == ScriptVerb::PointerDown  ? InputEventType::PointerDown
                 : c.verb == ScriptVerb::PointerMove ? InputEventType::PointerMove
                                                     : InputEventType::PointerUp;
        // Pixel points are passed on unconverted and leave lastPointer_ alone, so mouse and touch
        // lines never move the test driver's pointer.
        if (c.pixels) {
          e.pointerId = c.pointerId;
          e.position = c.point;
          break;
        }
        // Kept as fractions, so a later line without a point lands at the same relative place even
        // if the display size has changed.
        if (c.hasPoint) lastPointer_ = c.point;
        e.pointerId = kPointerId;
        e.position = toPixels(lastPointer_);
        break;
      case ScriptVerb::Wheel:
        e.type = InputEventType::Wheel;
        e.value = c.value;
        e.position = c.hasPoint ? c.point : toPixels(lastPointer_);
        break;
      case ScriptVerb::Focus: e.type = c.gained ? InputEventType::FocusGained : InputEventType::FocusLost; break;
      default: continue;
    }
    input->Queue(std::move(e));
  }
}

void ScriptPlayer::EndFrame(Engine& engine) {
  for (const ScriptCommand* c : atEnd_) {
    // A quit only sets the flag; the rest of this frame's set-aside commands still run.
    if (c->verb == ScriptVerb::Quit || c->verb == ScriptVerb::End) {
      engine.display().quitRequested = true;
      continue;
    }
    if (c->verb == ScriptVerb::Hash) {
      const uint64_t h = WorldHash(engine);
      // Only the first mismatch is kept, since later hashes would usually differ as a consequence
      // of it.
      if (h != c->hash && mismatch_.empty()) {
        mismatch_ = "frame " + std::to_string(c->frame) + " (" + source_ + ":" + std::to_string(c->line) +
                    "): world hash " + HashHex(h) + ", the recording has " + HashHex(c->hash);
        Fail(*c, "hash mismatch at " + mismatch_);
        engine.display().quitRequested = true;
      }
      continue;
    }
    auto* taker = engine.GetSystem<ScreenshotTaker>();
    if (!taker) {
      Fail(*c, "screenshot " + c->arg + ": this run has no renderer, so nothing was captured");
      continue;
    }
    if (!taker->TakeScreenshot(c->arg)) Fail(*c, "screenshot " + c->arg + ": the capture failed");
  }
  atEnd_.clear();
}

}  // namespace ts
