#pragma once
// Plays an input script: one event per line, `FRAME VERB ARGS`, so anything on screen can
// be driven as a person would, headless or in a window.
//
//   120 key down w            key names as the input system's (SDL's, lower case)
//   180 key up w
//   200 pointer down 0.5 0.8  screen fractions 0..1 from the top-left corner
//   205 pointer move 0.6 0.8
//   210 pointer up            (optionally X Y; else where the pointer last was)
//   240 press NAME            press and release the widget whose object is named NAME
//   250 axis leftx 0.7        gamepad axis, -1..1
//   260 button down a         gamepad button (SDL game controller names); also up
//   Unknown key, axis and button names are errors naming the line.
//   300 screenshot out.png    after the frame is drawn; needs a renderer
//   600 quit                  after the frame
//
// Recordings add what a person's devices and the frame clock gave, exactly:
//   12 mouse down 640.5 360   mouse (pointer -1) in pixels from the bottom-left; also move, up
//   13 touch down 0 320 200   finger ID in pixels; also move, up
//   14 focus lost             also gained
//   15 display 1280 720       the screen's size in pixels from this frame on
//   16 step 0.0213            this frame's time step in seconds, where it was not the usual
//   60 hash 00ab...           the world hash after this frame (16 hex digits); a different one
//                             is a mismatch, and the run stops there
//   900 end 00ab...           the last frame and the world hash the run ended with
//
// FRAME counts the engine's frames from 1 (0 means the first frame). Blank lines and lines
// starting with '#' are skipped. Lines may come in any frame order; lines of one frame run
// in file order, except that presses run before that frame's pointer events are dispatched.
// The pointer is the test driver's (pointer id 1000).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_system.h"
#include "platform/vector.h"

namespace ts {

class Engine;

enum class ScriptVerb {
  KeyDown, KeyUp, ButtonDown, ButtonUp, PointerDown, PointerMove, PointerUp, Press, Axis, Screenshot, Quit,
  Focus, Display, Step, Hash, End, Wheel
};

struct ScriptCommand {
  int line = 0;            // 1-based line in the file
  uint64_t frame = 0;
  ScriptVerb verb = ScriptVerb::Quit;
  std::string arg;         // key, widget name, axis name or file
  Vector2 point;           // pointer: fractions from the top-left
  bool hasPoint = false;
  float value = 0;         // axis; step: seconds
  bool pixels = false;     // pointer: `point` in pixels (mouse and touch lines)
  int pointerId = 1000;    // pointer: -1 the mouse, 0.. fingers, 1000 the test driver
  bool gained = false;     // focus
  int width = 0, height = 0;  // display
  uint64_t hash = 0;       // hash, end
};

struct ScriptParseResult {
  std::vector<ScriptCommand> commands;  // sorted by frame, file order within a frame
  std::string error;                    // "" when the whole script is valid
};

/// Parses a script; the first bad line gives an error naming `sourceName`, the line number
/// and the line.
ScriptParseResult ParseScript(std::string_view text, std::string_view sourceName);

class ScriptPlayer : public EngineSystem {
 public:
  static constexpr int kOrder = 110;     // before the input system reads its queue
  static constexpr int kPointerId = 1000;
  static constexpr uint64_t kMaxFrame = 100'000'000;
  /// The largest script file read.
  static constexpr uint64_t kMaxScriptBytes = 16u << 20;

  ScriptPlayer(std::vector<ScriptCommand> commands, std::string sourceName);
  /// Reads and parses a script file; nullptr with `error` set when it cannot.
  static std::unique_ptr<ScriptPlayer> Load(const std::filesystem::path& file, std::string* error);

  int order() const override { return kOrder; }
  void BeginFrame(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  bool done() const { return next_ >= commands_.size(); }
  size_t remaining() const { return commands_.size() - next_; }
  /// Frame of the last command (0 for an empty script).
  uint64_t lastFrame() const { return commands_.empty() ? 0 : commands_.back().frame; }
  /// Commands that failed while playing (a press of a missing widget, a screenshot without
  /// a renderer), one line each naming the script line; also logged as errors.
  const std::vector<std::string>& errors() const { return errors_; }

  /// The time step a `step` line gives `frame`, if any.
  std::optional<float> StepFor(uint64_t frame) const;
  /// The `end` line, if the script has one.
  const ScriptCommand* endLine() const;
  /// The first `hash` line whose hash the world did not have, as "frame F (FILE:LINE):
  /// world hash X, the recording has Y"; empty while all matched.
  const std::string& mismatch() const { return mismatch_; }
  /// Widgets pressed this frame by `press` lines, in order (a recorder keeps them).
  const std::vector<std::string>& pressedThisFrame() const { return pressed_; }

 private:
  void Fail(const ScriptCommand& c, const std::string& what);
  bool RunsAtEnd(const ScriptCommand& c) const {
    return c.verb == ScriptVerb::Screenshot || c.verb == ScriptVerb::Quit || c.verb == ScriptVerb::Hash ||
           c.verb == ScriptVerb::End;
  }

  std::vector<ScriptCommand> commands_;
  std::string source_;
  size_t next_ = 0;          // first command not yet run
  std::vector<const ScriptCommand*> atEnd_;  // this frame's screenshot and quit lines
  Vector2 lastPointer_{0.5f, 0.5f};
  std::vector<std::string> errors_;
  std::string mismatch_;
  std::vector<std::string> pressed_;
};

}  // namespace ts
