#pragma once
// The replay viewer's free camera. It follows the hero as the recorded camera did until
// the viewer pans (WASD or the arrow keys, or dragging with the mouse); then it stays on
// the ground point it was moved to. The mouse wheel and +/- zoom; F or Home go back to
// following. It only changes the picture (RenderSystem::viewOverride): no object of the
// replayed world moves, so a replay looked round reaches the recording's hashes.
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/render/render_frame.h"
#include "platform/ui/script_player.h"

namespace ts {

class ReplayCamera {
 public:
  /// Keys and pointer events of the viewer; true when the event was the camera's.
  bool Handle(const InputEvent& e);
  /// Wheel steps: positive zooms in.
  void Wheel(float steps);
  /// Moves by the keys held, over `seconds` of wall time (the replay may be paused).
  void Update(float seconds);
  /// Turns the scene's camera into the viewer's.
  void Apply(CameraState& camera);

  bool following() const { return following_; }
  float zoom() const { return zoom_; }
  /// Back to following the hero at the recorded distance.
  void SnapBack();

  /// Screen height in pixels, for turning a drag into ground distance.
  int screenHeight = 720;
  float panSpeed = 0.9f;  // screen heights per second
  static constexpr float kMinZoom = 0.35f, kMaxZoom = 3.0f;

 private:
  void Pan(float right, float up);  // in screen heights
  void ZoomBy(float factor);
  std::set<std::string> held_;
  bool following_ = true;
  Vector3 focus_;          // the ground point looked at while free
  Vector3 lastFocus_;      // the followed camera's ground point, last frame
  Vector3 groundRight_{1, 0, 0}, groundUp_{0, 0, 1};
  float viewHeight_ = 20;  // ground distance the screen's height spans, last frame
  float zoom_ = 1;
  bool dragging_ = false;
  Vector2 dragAt_;
  bool seen_ = false;
};

class RenderSystem;

/// A --script given to `replay`: the viewer's input, not the game's. Its key and pointer
/// lines steer the ReplayCamera (pause and speed keys stay with the keyboard), its
/// screenshot lines save the picture after their frame and its quit line stops the
/// replay. Frames count the replayed world's frames.
class ReplayViewerScript {
 public:
  /// Reads the script; nullopt with `error` (naming the file and line) when it cannot be
  /// read or holds a line the viewer has no use for.
  static std::optional<ReplayViewerScript> Load(const std::string& file, std::string* error);
  /// Feeds the key and pointer lines of `frame` to the camera (pointer lines in screen
  /// fractions become pixels of a `width` x `height` screen).
  void Before(uint64_t frame, ReplayCamera& camera, int width, int height);
  /// Takes the screenshots of `frame`; true when its quit line has come. A screenshot
  /// that cannot be taken is written to `err` and counted in failures().
  bool After(uint64_t frame, RenderSystem& render, std::ostream& err);
  int failures() const { return failures_; }

 private:
  std::vector<ScriptCommand> commands_;
  std::string file_;
  size_t next_ = 0, nextAfter_ = 0;
  Vector2 lastPointer_{0.5f, 0.5f};
  int failures_ = 0;
};

}  // namespace ts
