/*
 * Turns the viewer's input into a changed picture of the replayed scene. Key and pointer events
 * change a small state (keys held, drag, zoom, following or free), held keys are applied over wall
 * time, and Apply then rewrites the scene's camera from that state. Apply also measures the ground
 * directions and the span of the view, which the next pan uses to turn screen heights into world
 * units, so pans work from the last picture drawn. A viewer script drives the same camera through
 * the same events, split into a pass before each frame and one after it.
 */
#include "app/replay_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "platform/ui/script_player.h"
#include "platform/mathf.h"
#include "platform/render/render_system.h"

namespace ts {

namespace {

bool IsZoomIn(const std::string& k) { return k == "=" || k == "+" || k == "keypad +" || k == "page up"; }
bool IsZoomOut(const std::string& k) { return k == "-" || k == "keypad -" || k == "page down"; }
bool IsPan(const std::string& k) {
  return k == "w" || k == "a" || k == "s" || k == "d" || k == "up" || k == "down" || k == "left" || k == "right";
}

}  // namespace

// A pan or zoom key only goes into held_ here; the movement comes from Update. Because held_ is a
// set, a repeated KeyDown changes nothing.
bool ReplayCamera::Handle(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::KeyDown:
      if (e.key == "f" || e.key == "home") {
        SnapBack();
        return true;
      }
      if (IsPan(e.key) || IsZoomIn(e.key) || IsZoomOut(e.key)) {
        held_.insert(e.key);
        return true;
      }
      return false;
    // Claims the release only if the press was the camera's.
    case InputEventType::KeyUp: return held_.erase(e.key) > 0;
    case InputEventType::PointerDown:
      dragging_ = true;
      dragAt_ = e.position;
      return true;
    case InputEventType::PointerMove:
      if (!dragging_) return false;
      // The ground under the pointer stays under it: the view moves against the drag.
      Pan(-(e.position.x - dragAt_.x) / static_cast<float>(std::max(1, screenHeight)),
          -(e.position.y - dragAt_.y) / static_cast<float>(std::max(1, screenHeight)));
      dragAt_ = e.position;
      return true;
    case InputEventType::PointerUp: dragging_ = false; return true;
    // The releases may never arrive once the focus is gone, which would leave the view drifting.
    // The event is not claimed, so the caller can still act on it.
    case InputEventType::FocusLost: held_.clear(); dragging_ = false; return false;
    default: return false;
  }
}

// A power makes steps in and out cancel: two steps in multiply the zoom by 1.3225, and two steps
// out divide it again, unless a limit was hit between.
void ReplayCamera::Wheel(float steps) { ZoomBy(std::pow(1.15f, steps)); }

// Opposite keys cancel, and two keys for the same direction, such as "w" and "up", add up to
// double speed.
void ReplayCamera::Update(float seconds) {
  float right = 0, up = 0, zoom = 0;
  for (const std::string& k : held_) {
    if (k == "d" || k == "right") right += 1;
    if (k == "a" || k == "left") right -= 1;
    if (k == "w" || k == "up") up += 1;
    if (k == "s" || k == "down") up -= 1;
    if (IsZoomIn(k)) zoom += 1;
    if (IsZoomOut(k)) zoom -= 1;
  }
  // Pan must not be called with a zero move, since any call to it ends the following.
  if (right != 0 || up != 0) Pan(right * panSpeed * seconds, up * panSpeed * seconds);
  // The zoom doubles for each second a key is held, however the second is cut up: two updates of
  // 0.5 s give the same factor as one of 1 s.
  if (zoom != 0) ZoomBy(std::pow(2.0f, zoom * seconds));
}

// held_ is left alone, so a pan key still down frees the camera again at the next Update.
void ReplayCamera::SnapBack() {
  following_ = true;
  zoom_ = 1;
}

void ReplayCamera::Pan(float right, float up) {
  if (following_) {
    // Going free starts from what is on screen now.
    following_ = false;
    focus_ = lastFocus_;
  }
  // Scaling by the span last shown keeps a pan the same size on screen at every zoom: with
  // viewHeight_ 20 a move of 0.1 is 2 units, and with 10 it is 1.
  focus_ += (groundRight_ * right + groundUp_ * up) * viewHeight_;
}

void ReplayCamera::ZoomBy(float factor) { zoom_ = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom); }

void ReplayCamera::Apply(CameraState& cam) {
  const Vector3 fwd = cam.rotation * Vector3::forward();
  // The ground point the scene's camera looks at; a camera looking level (no ground in
  // view) keeps a point 20 units ahead.
  float dist = fwd.y < -0.05f ? -cam.position.y / fwd.y : 20.0f;
  // The distance takes the ground to be the plane y = 0. A camera 10 units up with fwd.y = -0.5
  // looks at a point 20 units away.
  Vector3 ground = cam.position + fwd * dist;
  lastFocus_ = ground;
  Vector3 r = cam.rotation * Vector3::right();
  groundRight_ = Vector3(r.x, 0, r.z).normalized();
  Vector3 u(fwd.x, 0, fwd.z);
  // A camera looking straight down has no level part to normalize, so up on the screen falls back
  // to the world's z axis.
  groundUp_ = u.magnitude() > 1e-3f ? u.normalized() : Vector3(0, 0, 1);
  if (!seen_) {
    seen_ = true;
    focus_ = ground;
  }
  const Vector3 look = following_ ? ground : focus_;
  // Zooming moves the camera along its own line of sight, so the looked-at point stays centred: at
  // zoom 2 a distance of 20 becomes 10.
  const float d = dist / zoom_;
  cam.position = look - fwd * d;
  // Moving an orthographic camera does not change the scale of its picture, so its size has to
  // shrink as well.
  if (cam.orthographic) cam.orthographicSize /= zoom_;
  viewHeight_ = cam.orthographic ? 2 * cam.orthographicSize
                                 : 2 * d * std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad);
}

std::optional<ReplayViewerScript> ReplayViewerScript::Load(const std::string& file, std::string* error) {
  std::string why;
  std::optional<std::string> text = ReadFileCapped(file, ScriptPlayer::kMaxScriptBytes, &why);
  if (!text) {
    if (error) *error = "cannot read the viewer script " + file + ": " + why;
    return std::nullopt;
  }
  ScriptParseResult parsed = ParseScript(*text, file);
  if (!parsed.error.empty()) {
    if (error) *error = parsed.error;
    return std::nullopt;
  }
  // The whole script is checked before any of it runs, so a line the viewer cannot use fails at
  // the start and not midway through a replay.
  for (const ScriptCommand& c : parsed.commands) {
    switch (c.verb) {
      case ScriptVerb::KeyDown: case ScriptVerb::KeyUp: case ScriptVerb::PointerDown: case ScriptVerb::PointerMove:
      case ScriptVerb::PointerUp: case ScriptVerb::Screenshot: case ScriptVerb::Quit:
        break;
      default:
        if (error)
          *error = file + ":" + std::to_string(c.line) +
                   ": a replay's viewer takes only key, pointer, screenshot and quit lines (the game's input is the "
                   "recording's)";
        return std::nullopt;
    }
  }
  ReplayViewerScript s;
  s.commands_ = std::move(parsed.commands);
  s.file_ = file;
  return s;
}

// Before and After walk the same list with a cursor each, because input has to come ahead of the
// frame and screenshots behind it. Both stop at the first line of a later frame, so the lines must
// be in frame order.
void ReplayViewerScript::Before(uint64_t frame, ReplayCamera& camera, int width, int height) {
  auto toPixels = [&](Vector2 f) {
    return Vector2{f.x * static_cast<float>(width), (1 - f.y) * static_cast<float>(height)};
  };
  while (next_ < commands_.size() && commands_[next_].frame <= frame) {
    const ScriptCommand& c = commands_[next_++];
    InputEvent e{InputEventType::KeyDown};
    switch (c.verb) {
      case ScriptVerb::KeyDown: e = {InputEventType::KeyDown, c.arg}; break;
      case ScriptVerb::KeyUp: e = {InputEventType::KeyUp, c.arg}; break;
      case ScriptVerb::PointerDown: case ScriptVerb::PointerMove: case ScriptVerb::PointerUp:
        e.type = c.verb == ScriptVerb::PointerDown  ? InputEventType::PointerDown
                 : c.verb == ScriptVerb::PointerMove ? InputEventType::PointerMove
                                                     : InputEventType::PointerUp;
        // A pointer line without a point reuses the last one. Points are kept as fractions, so
        // they still fit if the screen size changes between lines.
        if (c.hasPoint) lastPointer_ = c.pixels ? Vector2{c.point.x / static_cast<float>(width),
                                                          1 - c.point.y / static_cast<float>(height)}
                                                : c.point;
        e.position = toPixels(lastPointer_);
        break;
      default: continue;
    }
    camera.Handle(e);
  }
}

bool ReplayViewerScript::After(uint64_t frame, RenderSystem& render, std::ostream& err) {
  bool quit = false;
  while (nextAfter_ < commands_.size() && commands_[nextAfter_].frame <= frame) {
    const ScriptCommand& c = commands_[nextAfter_++];
    // Quit does not leave the loop, so screenshots due by the same frame are still taken, even
    // those listed after it.
    if (c.verb == ScriptVerb::Quit) quit = true;
    if (c.verb != ScriptVerb::Screenshot) continue;
    if (!render.TakeScreenshot(c.arg)) {
      err << "replay: " << file_ << ":" << c.line << ": cannot save the screenshot " << c.arg
          << " (no picture headless, or the file cannot be written)\n";
      ++failures_;
    }
  }
  return quit;
}

}  // namespace ts
