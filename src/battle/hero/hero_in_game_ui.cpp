#include "battle/hero/hero_in_game_ui.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/core/boss_mark.h"
#include "battle/core/game_manager.h"
#include "battle/core/base_tank.h"
#include "platform/mathf.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {
void ScaleBar(const Ref<Transform>& bar, float percent) {
  if (!bar) return;
  Vector3 s = bar->localScale();
  // A zero scale would make the bar degenerate for the renderer; a sliver reads as empty.
  s.x = std::max(Mathf::Clamp01(percent / 100.0f), 1e-4f);
  bar->SetLocalScale(s);
}

// An arrowhead in the xy plane pointing up +y, size 1, seen from either side.
std::shared_ptr<const Mesh> ArrowMesh() {
  static const std::shared_ptr<const Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>();
    m->name = "OffscreenArrow";
    const Vector3 tip{0, 0.5f, 0}, right{0.46f, -0.42f, 0}, notch{0, -0.16f, 0}, left{-0.46f, -0.42f, 0};
    const Vector3 tris[4][3] = {{tip, right, notch}, {tip, notch, left}, {tip, notch, right}, {tip, left, notch}};
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 3; ++k) {
        m->indices.push_back(static_cast<uint32_t>(m->positions.size()));
        m->positions.push_back(tris[t][k]);
        m->normals.push_back(t < 2 ? Vector3(0, 0, -1) : Vector3(0, 0, 1));
      }
    m->RecalculateBounds();
    return m;
  }();
  return mesh;
}

std::shared_ptr<Material> Flat(const char* name, Color c) {
  auto m = std::make_shared<Material>(name, c);
  m->unlit = true;
  m->transparent = c.a < 1;
  return m;
}
}  // namespace

// The main camera's projection this frame, and the screen in pixels.
struct HeroInGameUI::View {
  Camera* cam = nullptr;
  Vector3 position;
  Quaternion inverse;
  bool orthographic = false;
  float halfHeight = 1;  // perspective: tan of half the field of view; orthographic: half the height
  float aspect = 1;
  float nearClip = 0.3f;
  float width = 1, height = 1;

  // Camera space, its x and y divided by the half extents of the view at unit depth
  // (perspective) or of the view (orthographic).
  Vector3 Project(Vector3 world) const {
    Vector3 v = inverse * (world - position);
    return {v.x / (halfHeight * aspect), v.y / halfHeight, v.z};
  }
  bool Shows(Vector3 p) const {
    if (p.z <= nearClip) return false;
    const float lim = orthographic ? 1.0f : p.z;
    return std::fabs(p.x) <= lim && std::fabs(p.y) <= lim;
  }
};

bool HeroInGameUI::MakeView(View& v) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  const DisplayState& d = gameObject().engine().display();
  if (d.width <= 0 || d.height <= 0) return false;
  v.cam = cam;
  v.position = cam->transform().position();
  v.inverse = Quaternion::Inverse(cam->transform().rotation());
  v.orthographic = cam->orthographic;
  v.halfHeight = cam->orthographic ? cam->orthographicSize : std::tan(cam->fieldOfView * Mathf::Deg2Rad * 0.5f);
  if (!(v.halfHeight > 1e-6f)) return false;
  v.width = static_cast<float>(d.width);
  v.height = static_cast<float>(d.height);
  v.aspect = v.width / v.height;
  v.nearClip = cam->nearClip;
  return true;
}

bool HeroInGameUI::OnScreen(Vector3 world) const {
  View v;
  return MakeView(v) && v.Shows(v.Project(world));
}

void HeroInGameUI::RefreshHealth(float percent) { ScaleBar(healthBar, percent); }
void HeroInGameUI::RefreshOverheat(float percent) { ScaleBar(overheatBar, percent); }

void HeroInGameUI::LateUpdate() {
  if (followed) transform().SetPosition(followed->position() + offsetHealthBar);
  if (faceCamera)
    if (Camera* cam = Camera::main()) transform().SetRotation(cam->transform().rotation());
  RefreshOffscreenMarkers();
}

void HeroInGameUI::OnDestroy() {
  // The arrows live under the camera, which may outlive the interface.
  for (Ref<Transform>& a : arrows_)
    if (a) Destroy(&a->gameObject());
}

void HeroInGameUI::RefreshOffscreenMarkers() {
  markerCount_ = 0;
  View view;
  const int wanted = std::clamp(maxOffscreenMarkers, 0, kMarkerCapacity);
  GameManager* gm = GameManager::instance;
  if (wanted > 0 && gm && MakeView(view)) {
    const Vector3 from = followed ? followed->position() : view.position;
    for (const Ref<BaseTank>& r : gm->enemies) {
      BaseTank* e = r.get();
      if (!e || e->currentHealth <= 0 || !e->gameObject().activeInHierarchy()) continue;
      const Vector3 at = e->transform().position();
      const Vector3 p = view.Project(at + Vector3::up() * 0.5f);
      if (view.Shows(p)) continue;
      // The direction of the enemy's image from the screen's centre; behind the camera
      // the same formula carries on the way the enemy lies.
      Vector2 dir(p.x * view.width, p.y * view.height);
      const float len = dir.magnitude();
      if (len < 1e-6f) continue;
      dir = dir / len;
      const float dist = Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(from.x, 0, from.z));
      const bool boss = e->gameObject().GetComponent<BossMark>() != nullptr;
      // A boss sorts before every other enemy, so its arrow is never left out.
      const float rank = boss ? -1 : dist;
      // Keep the nearest ones, nearest first (ties: the earlier enemy).
      int slot = markerCount_;
      while (slot > 0 && markerDistance_[static_cast<size_t>(slot - 1)] > rank) --slot;
      if (slot >= wanted) continue;
      const int last = std::min(markerCount_, wanted - 1);
      for (int i = last; i > slot; --i) {
        markers_[static_cast<size_t>(i)] = markers_[static_cast<size_t>(i - 1)];
        markerDistance_[static_cast<size_t>(i)] = markerDistance_[static_cast<size_t>(i - 1)];
      }
      const float far = std::max(offscreenMarkerNear, 1.0f);
      const float t = Mathf::Clamp01((dist - far) / (2 * far));
      OffscreenMarker& m = markers_[static_cast<size_t>(slot)];
      m.direction = dir;
      m.scale = (1 + (offscreenMarkerFarScale - 1) * t) * (boss ? offscreenBossScale : 1);
      m.boss = boss;
      markerDistance_[static_cast<size_t>(slot)] = rank;
      markerCount_ = std::min(markerCount_ + 1, wanted);
    }
    // On the line from the centre towards the enemy, a margin inside the edge.
    for (int i = 0; i < markerCount_; ++i) {
      OffscreenMarker& m = markers_[static_cast<size_t>(i)];
      const float inset = (offscreenMarkerMargin + offscreenMarkerSize * m.scale * 0.5f) * view.height;
      const float hx = std::max(view.width * 0.5f - inset, 0.0f), hy = std::max(view.height * 0.5f - inset, 0.0f);
      const float tx = std::fabs(m.direction.x) > 1e-6f ? hx / std::fabs(m.direction.x) : 1e30f;
      const float ty = std::fabs(m.direction.y) > 1e-6f ? hy / std::fabs(m.direction.y) : 1e30f;
      const float t = std::min(tx, ty);
      m.screen = Vector2(view.width * 0.5f, view.height * 0.5f) + m.direction * t;
    }
    EnsureArrows(*view.cam);
  }
  PlaceArrows(view);
}

void HeroInGameUI::EnsureArrows(Camera& cam) {
  if (arrowsParent_.get() == &cam.transform() && arrows_[0]) return;
  for (Ref<Transform>& a : arrows_)
    if (a) Destroy(&a->gameObject());
  arrowsParent_ = &cam.transform();
  Engine& engine = gameObject().engine();
  auto fill = Flat("OffscreenMarker", offscreenMarkerColor);
  fillMat_ = fill;
  bossFillMat_ = Flat("OffscreenBossMarker", offscreenBossColor);
  auto outline = Flat("OffscreenMarkerOutline", offscreenMarkerOutline);
  for (int i = 0; i < kMarkerCapacity; ++i) {
    GameObject* arrow = engine.CreateObject("OffscreenMarker" + std::to_string(i + 1), &cam.transform());
    auto* back = arrow->AddComponent<MeshRenderer>();
    back->mesh = ArrowMesh();
    back->material = outline;
    back->castShadows = false;
    GameObject* front = engine.CreateObject("Fill", &arrow->transform());
    // A shade nearer the camera than the outline, and smaller inside it.
    front->transform().SetLocalPosition({0, -0.02f, -0.05f});
    front->transform().SetLocalScale({0.64f, 0.64f, 1});
    auto* r = front->AddComponent<MeshRenderer>();
    r->mesh = ArrowMesh();
    r->material = fill;
    r->castShadows = false;
    arrowFills_[static_cast<size_t>(i)] = r;
    arrow->SetActive(false);
    arrows_[static_cast<size_t>(i)] = &arrow->transform();
  }
}

void HeroInGameUI::PlaceArrows(const View& v) {
  // Just beyond the near plane: in front of everything the camera shows.
  const float depth = v.nearClip + 0.5f;
  const float unitsPerPixel = v.orthographic ? 2 * v.halfHeight / v.height : 2 * depth * v.halfHeight / v.height;
  const float spanY = v.orthographic ? v.halfHeight : depth * v.halfHeight;
  for (int i = 0; i < kMarkerCapacity; ++i) {
    Transform* a = arrows_[static_cast<size_t>(i)].get();
    if (!a) continue;
    const bool shown = i < markerCount_;
    if (a->gameObject().activeSelf() != shown) a->gameObject().SetActive(shown);
    if (!shown) continue;
    const OffscreenMarker& m = markers_[static_cast<size_t>(i)];
    if (MeshRenderer* r = arrowFills_[static_cast<size_t>(i)].get()) r->material = m.boss ? bossFillMat_ : fillMat_;
    const float nx = m.screen.x / v.width * 2 - 1, ny = m.screen.y / v.height * 2 - 1;
    a->SetLocalPosition({nx * spanY * v.aspect, ny * spanY, depth});
    a->SetLocalRotation(Quaternion::LookRotation(Vector3::forward(), Vector3(m.direction.x, m.direction.y, 0)));
    const float size = offscreenMarkerSize * m.scale * v.height * unitsPerPixel;
    a->SetLocalScale({size, size, size});
  }
}

}  // namespace ts
