#include "platform/render/render_components.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/mathf.h"
#include "platform/render/render_frame.h"

namespace ts {

namespace {
CameraState StateOf(const Camera& c) {
  CameraState s;
  s.position = c.transform().position();
  s.rotation = c.transform().rotation();
  s.orthographic = c.orthographic;
  s.orthographicSize = c.orthographicSize;
  s.fieldOfView = c.fieldOfView;
  s.nearClip = c.nearClip;
  s.farClip = c.farClip;
  s.background = c.backgroundColor;
  return s;
}
}  // namespace

Camera* Camera::main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  for (Camera* c : e->FindObjectsOfType<Camera>())
    if (c->enabled()) return c;
  return nullptr;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const DisplayState& d = gameObject().engine().display();
  return WorldToScreenPoint(world, d.width, d.height);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world, int w, int h) const { return StateOf(*this).WorldToScreen(world, w, h); }

std::optional<Vector3> Camera::ScreenToGroundPoint(Vector2 screen, float planeY) const {
  const DisplayState& d = gameObject().engine().display();
  float w = static_cast<float>(d.width), h = static_cast<float>(d.height);
  float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  Quaternion rot = transform().rotation();
  Vector3 origin, dir;
  if (orthographic) {
    origin = transform().position() + rot * Vector3{nx * orthographicSize * w / h, ny * orthographicSize, 0};
    dir = rot * Vector3::forward();
  } else {
    float k = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    origin = transform().position();
    dir = (rot * Vector3{nx * k * w / h, ny * k, 1}).normalized();
  }
  if (std::fabs(dir.y) < 1e-6f) return std::nullopt;
  float t = (planeY - origin.y) / dir.y;
  if (t < 0) return std::nullopt;
  return origin + dir * t;
}

}  // namespace ts
