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

namespace {
// Cameras between OnEnable and OnDisable: live, enabled, on active objects. Asked for
// every frame by the HUD, so looking through every object for them costs too much. The
// list is the running engine's; an entry is trusted only while its id still resolves to
// it.
struct LiveCamera {
  ObjectId id;
  Camera* camera;
};
std::vector<LiveCamera>& LiveCameras() { return Engine::Get().State<std::vector<LiveCamera>>(); }

// Where FindObjectsOfType would meet the camera: object slot, then place on the object.
std::pair<uint32_t, size_t> ScanOrder(const Camera& c) {
  const GameObject& go = c.gameObject();
  size_t at = 0;
  for (const auto& comp : go.components()) {
    if (comp.get() == &c) break;
    ++at;
  }
  return {go.id().index, at};
}
}  // namespace

void Camera::OnEnable() {
  auto& list = LiveCameras();
  for (const LiveCamera& l : list)
    if (l.camera == this && l.id == id()) return;
  list.push_back({id(), this});
}

void Camera::OnDisable() {
  auto& list = LiveCameras();
  std::erase_if(list, [&](const LiveCamera& l) { return l.camera == this; });
}

Camera* Camera::main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  Camera* best = nullptr;
  std::pair<uint32_t, size_t> bestAt{};
  for (const LiveCamera& l : LiveCameras()) {
    if (detail::ResolveObject(l.id) != l.camera) continue;
    Camera* c = l.camera;
    if (!c->enabled() || !c->gameObject().activeInHierarchy() || c->gameObject().isTemplate() ||
        e->IsBeingDestroyed(c->gameObject()))
      continue;
    auto at = ScanOrder(*c);
    if (!best || at < bestAt) {
      best = c;
      bestAt = at;
    }
  }
  return best;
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
