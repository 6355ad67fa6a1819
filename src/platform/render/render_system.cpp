/*
 * Turns the live render components into one RenderFrame and hands it to the backend. Engine events
 * keep one sorted list per kind, and Render walks those lists to fill the frame and to step
 * particles and trails. AfterFixedStep records poses for the transforms in drawn_, which the last
 * Render filled, and the next Render blends between the recorded pair. Within Render the camera
 * comes first, since particle quads, ribbons and interface anchors are all computed from it.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <chrono>

#include "platform/engine.h"
#include "platform/render/effects.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PushQuad(std::vector<EffectVertex>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb,
              float disc) {
  // a-b at one end (colour ca), d-c at the other (colour cb)
  EffectVertex va{a, ca, {-1, -1}, disc}, vb{b, ca, {1, -1}, disc}, vc{c, cb, {1, 1}, disc}, vd{d, cb, {-1, 1}, disc};
  // Two triangles, a-b-c and a-c-d, share the a-c diagonal.
  out.insert(out.end(), {va, vb, vc, va, vc, vd});
}

// Flat ribbon through `pts`, widened across the view direction.
void PushRibbon(std::vector<EffectVertex>& out, const std::vector<Vector3>& pts, const std::vector<float>& widths,
                const std::vector<Color>& colors, Vector3 viewDir) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector3 seg = pts[i + 1] - pts[i];
    // Points closer than about 1e-5 units give no usable direction for the cross product below, so
    // the segment is dropped.
    if (seg.sqrMagnitude() < 1e-10f) continue;
    Vector3 side = Vector3::Cross(seg, viewDir).normalized();
    Vector3 s0 = side * (widths[i] * 0.5f), s1 = side * (widths[i + 1] * 0.5f);
    // Each segment has its own side vector, so neighbouring quads are not joined at a bend.
    PushQuad(out, pts[i] - s0, pts[i] + s0, pts[i + 1] + s1, pts[i + 1] - s1, colors[i], colors[i + 1], 0);
  }
}
}  // namespace

// A null argument is replaced here, so the other methods use backend_ without checking it.
RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()) {}

// ---------------------------------------------------------------------------- registry

bool RenderSystem::Collected(const RenderComponent& rc) {
  // Something being destroyed counts as gone even while it is still enabled and active.
  const GameObject& go = rc.gameObject();
  return rc.enabled() && go.activeInHierarchy() && !go.engine().IsBeingDestroyed(go) &&
         !go.engine().IsBeingDestroyed(rc);
}

std::vector<RenderSystem::Entry>* RenderSystem::ListOf(const RenderComponent& rc) {
  // The enum value is the list index: Mesh is 0 and Line is 6. Other is 7, equal to kKinds, so it
  // gets no list and is not tracked. A kind added before Other needs kKinds raised with it.
  size_t k = static_cast<size_t>(rc.renderKind());
  return k < kKinds ? &live_[k] : nullptr;
}

namespace {
size_t PlaceOn(const GameObject& go, const Component* c) {
  const auto& comps = go.components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (comps[i].get() == c) return i;
  // A component not found on the object sorts after those that are.
  return comps.size();
}
}  // namespace

void RenderSystem::Track(RenderComponent& rc) {
  std::vector<Entry>* list = ListOf(rc);
  if (!list) return;
  const GameObject& go = rc.gameObject();
  const uint32_t slot = go.id().index;
  // The list is sorted by slot, so lo to hi becomes the run of entries of this one object. Finding
  // rc in that run ends the call, which makes tracking the same component twice harmless.
  auto lo = std::lower_bound(list->begin(), list->end(), slot, [](const Entry& e, uint32_t s) { return e.slot < s; });
  auto hi = lo;
  while (hi != list->end() && hi->slot == slot) {
    if (hi->rc == &rc) return;
    ++hi;
  }
  // Several of the kind on one object: keep their order on the object.
  auto at = lo;
  if (at != hi) {
    // With entries at places 1 and 4 on the object, a component at place 2 is inserted between
    // them.
    size_t mine = PlaceOn(go, &rc);
    while (at != hi && PlaceOn(go, at->rc) < mine) ++at;
  }
  list->insert(at, Entry{slot, &rc});
}

void RenderSystem::Untrack(RenderComponent& rc) {
  std::vector<Entry>* list = ListOf(rc);
  if (!list) return;
  // Must be the slot the entry was stored under, or the binary search lands elsewhere and the
  // entry stays. A component that was not tracked is simply not found.
  const uint32_t slot = rc.gameObject().id().index;
  auto it = std::lower_bound(list->begin(), list->end(), slot, [](const Entry& e, uint32_t s) { return e.slot < s; });
  for (; it != list->end() && it->slot == slot; ++it) {
    if (it->rc == &rc) {
      list->erase(it);
      return;
    }
  }
}

// A system added after objects exist has seen none of their events.
void RenderSystem::Seed(Engine& engine) {
  if (seeded_) return;
  // Set once and not cleared, so the full walk over the objects happens a single time and events
  // keep the lists current afterwards.
  seeded_ = true;
  for (GameObject* go : engine.AllObjects())
    for (const auto& c : go->components())
      if (auto* rc = dynamic_cast<RenderComponent*>(c.get()); rc && Collected(*rc)) Track(*rc);
}

void RenderSystem::OnComponentLiveChanged(Engine& engine, Component& c) {
  auto* rc = dynamic_cast<RenderComponent*>(&c);
  if (!rc) return;
  // Seeding may already add this very component; Track then finds it and returns, while Untrack
  // removes it if it is no longer live.
  Seed(engine);
  if (Collected(*rc))
    Track(*rc);
  else
    Untrack(*rc);
}

void RenderSystem::OnObjectDestroyed(Engine&, GameObject& obj) {
  const ObjectId tid = obj.transform().id();
  // The slot may by now hold another transform's pose, so it is released only when the full id
  // matches, not just the index.
  if (tid.index < poses_.size() && poses_[tid.index].id == tid) poses_[tid.index].id = {};
  const uint32_t slot = obj.id().index;
  for (auto& list : live_) {
    auto lo = std::lower_bound(list.begin(), list.end(), slot, [](const Entry& e, uint32_t s) { return e.slot < s; });
    auto hi = lo;
    while (hi != list.end() && hi->slot == slot) ++hi;
    // Entries hold raw pointers, so the object's whole run is removed from every list here,
    // whatever state its components are in.
    list.erase(lo, hi);
  }
}

// ---------------------------------------------------------------------------- poses

void RenderSystem::AfterFixedStep(Engine&) {
  // Counted even with interpolation off, so that poses recorded before the switch count as
  // outdated once further steps have run.
  ++step_;
  if (!interpolate) return;
  // The objects drawn last frame; one created since has no pose yet and is drawn where
  // it is. An id that still resolves names the very transform it was taken from.
  for (ObjectId id : drawn_) {
    Object* o = detail::ResolveObject(id);
    if (!o) continue;
    const auto& t = static_cast<const Transform&>(*o);
    // The table is indexed by transform slot and grows to the highest one drawn.
    if (id.index >= poses_.size()) poses_.resize(id.index + 1);
    PoseSlot& slot = poses_[id.index];
    // A reused slot still carries the pose of its former transform, which must not become the
    // starting point of this one.
    if (slot.id != id) slot = PoseSlot{id, Pose{}};
    Pose& p = slot.pose;
    Vector3 pos = t.position();
    Quaternion rot = t.rotation();
    // The stored pose is a valid start only if it dates from the step just before. With step_ at
    // 8, a seenStep of 7 shifts current to previous; a seenStep of 5 means steps were missed, so
    // both ends are set to the present pose and the object does not glide in from an old place.
    if (p.seenStep + 1 != step_) {
      p.prevPos = pos;
      p.prevRot = rot;
    } else {
      p.prevPos = p.currPos;
      p.prevRot = p.currRot;
    }
    p.currPos = pos;
    p.currRot = rot;
    // Lets InterpolatedPose notice a change made to the transform after this step.
    p.version = t.version();
    p.seenStep = step_;
  }
}

void RenderSystem::InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) {
  if (interpolate) {
    const ObjectId id = t.id();
    if (id.index < poses_.size() && poses_[id.index].id == id) {
      const Pose& p = poses_[id.index].pose;
      // Moved outside the fixed steps (in Update): the current pose is the one to show.
      if (p.version == t.version() && p.seenStep == step_) {
        // Alpha 0 gives the previous step and 1 the latest: from x = 2 to x = 4, an alpha of 0.25
        // draws at 2.5.
        pos = Vector3::LerpUnclamped(p.prevPos, p.currPos, alpha);
        rot = Quaternion::Slerp(p.prevRot, p.currRot, alpha);
        return;
      }
    }
  }
  pos = t.position();
  rot = t.rotation();
}

// ---------------------------------------------------------------------------- frame

void RenderSystem::Redraw(Engine& engine) {
  // The flag holds for this one call and makes the particle time step zero; an alpha of 1 shows
  // the latest step's pose without blending.
  still_ = true;
  Render(engine, 1);
  still_ = false;
}

void RenderSystem::Render(Engine& engine, float alpha) {
  double t0 = Now();
  Seed(engine);
  frame_.Clear();
  // Refilled below only when the lists are built, so a headless run without them leaves
  // AfterFixedStep no poses to record.
  drawn_.clear();
  frame_.width = engine.display().width;
  frame_.height = engine.display().height;
  const float dt = still_ ? 0.0f : engine.deltaTime();
  const float now = engine.time();
  // The null backend reads nothing: only what changes state (particles, trails) runs.
  const bool build = !backend_->headless() || buildHeadlessFrames;
  using Kind = RenderComponent::Kind;
  auto live = [&](Kind k) -> const std::vector<Entry>& { return live_[static_cast<size_t>(k)]; };

  // The first collected entry wins, which is the camera on the lowest object slot. With none, the
  // frame keeps the camera it had. The pose is taken as it stands, without interpolation.
  for (const Entry& e : live(Kind::Camera)) {
    if (!Collected(*e.rc)) continue;
    auto* cam = static_cast<Camera*>(e.rc);
    const Transform& t = cam->transform();
    CameraState& cs = frame_.camera;
    cs.position = t.position();
    cs.rotation = t.rotation();
    cs.orthographic = cam->orthographic;
    cs.orthographicSize = cam->orthographicSize;
    cs.fieldOfView = cam->fieldOfView;
    cs.nearClip = cam->nearClip;
    cs.farClip = cam->farClip;
    cs.background = cam->backgroundColor;
    break;
  }
  for (const Entry& e : live(Kind::Light)) {
    if (!Collected(*e.rc)) continue;
    auto* l = static_cast<Light*>(e.rc);
    frame_.light = {l->transform().forward(), l->color, l->intensity, l->ambient, l->shadows, l->shadowStrength};
    break;
  }
  if (build) {
    for (const Entry& e : live(Kind::Mesh)) {
      if (!Collected(*e.rc)) continue;
      auto* mr = static_cast<MeshRenderer*>(e.rc);
      // Both parts are needed to draw; the material is also read below, where a transparent one
      // turns shadow casting off.
      if (!mr->mesh || !mr->material) continue;
      const Transform& t = mr->transform();
      Vector3 pos;
      Quaternion rot;
      InterpolatedPose(t, alpha, pos, rot);
      drawn_.push_back(t.id());
      frame_.meshes.push_back(
          {Matrix4::TRS(pos, rot, t.lossyScale()), mr->mesh, mr->material, mr->castShadows && !mr->material->transparent});
    }
    for (const Entry& e : live(Kind::GroundSprite)) {
      if (!Collected(*e.rc)) continue;
      auto* gs = static_cast<GroundSprite*>(e.rc);
      const Transform& t = gs->transform();
      Vector3 pos;
      Quaternion rot;
      InterpolatedPose(t, alpha, pos, rot);
      drawn_.push_back(t.id());
      Vector3 s = t.lossyScale();
      // Only the yaw is kept, so the sprite stays flat however its object tilts. The quad lies in
      // XZ, so size.y runs along z: a size of (2, 3) under a scale of (1, 5, 2) covers 2 by 6
      // units.
      float yaw = rot.eulerAngles().y;
      frame_.sprites.push_back({Matrix4::TRS(pos + Vector3{0, gs->height, 0}, Quaternion::Euler(0, yaw, 0),
                                             {gs->size.x * s.x, 1, gs->size.y * s.z}),
                                gs->sprite, gs->color, gs->fillAmount});
    }
  }

  if (viewOverride) viewOverride(frame_.camera);
  const Vector3 camRight = frame_.camera.rotation * Vector3::right();
  const Vector3 camUp = frame_.camera.rotation * Vector3::up();
  const Vector3 camFwd = frame_.camera.rotation * Vector3::forward();
  for (const Entry& e : live(Kind::Particles)) {
    if (!Collected(*e.rc)) continue;
    auto* ps = static_cast<ParticleSystem*>(e.rc);
    // Runs before the build check so that headless particles advance too. A redraw overrides both
    // clocks with zero.
    ps->Simulate(still_ ? 0.0f : ps->useUnscaledTime ? engine.unscaledDeltaTime() : dt);
    if (!build) continue;
    const Transform& t = ps->transform();
    for (const Particle& p : ps->particles()) {
      Vector3 c = ps->worldSpace ? p.position : t.TransformPoint(p.position);
      Color col = Color::Lerp(ps->startColor, ps->endColor, p.age / p.lifetime);
      Vector3 r = camRight * (p.size * 0.5f), u = camUp * (p.size * 0.5f);
      // The quad is spanned by the camera's right and up axes, so it faces the view; disc 1 marks
      // it as a round particle.
      PushQuad(frame_.effects, c - r - u, c + r - u, c + r + u, c - r + u, col, col, 1);
    }
  }
  for (const Entry& e : live(Kind::Trail)) {
    if (!Collected(*e.rc)) continue;
    auto* tr = static_cast<TrailRenderer*>(e.rc);
    tr->Sample(tr->transform().position(), now);
    if (!build) continue;
    const auto& tp = tr->points();
    pts_.clear();
    widths_.clear();
    colors_.clear();
    // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an empty
    // trail is skipped.
    for (size_t i = tp.size(); i-- > 0;) {  // newest first
      // 0 is just born and 1 is expired. A point born 0.5 s ago in a trail of 2 s gets 0.25, so a
      // width going from 1 to 0 is 0.75 there. A time of zero or less avoids the division and uses
      // the end values.
      float age = tr->time > 0 ? std::clamp((now - tp[i].born) / tr->time, 0.0f, 1.0f) : 1;
      pts_.push_back(tp[i].position);
      widths_.push_back(tr->startWidth + (tr->endWidth - tr->startWidth) * age);
      colors_.push_back(Color::Lerp(tr->startColor, tr->endColor, age));
    }
    PushRibbon(frame_.effects, pts_, widths_, colors_, camFwd);
  }
  if (build) {
    for (const Entry& e : live(Kind::Line)) {
      if (!Collected(*e.rc)) continue;
      auto* lr = static_cast<LineRenderer*>(e.rc);
      size_t n = lr->positions.size();
      // One point makes no segment, and n - 1 would be a zero divisor below.
      if (n < 2) continue;
      pts_.clear();
      widths_.clear();
      colors_.clear();
      for (size_t i = 0; i < n; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(n - 1);
        pts_.push_back(lr->useWorldSpace ? lr->positions[i] : lr->transform().TransformPoint(lr->positions[i]));
        widths_.push_back(lr->startWidth + (lr->endWidth - lr->startWidth) * f);
        colors_.push_back(Color::Lerp(lr->startColor, lr->endColor, f));
      }
      PushRibbon(frame_.effects, pts_, widths_, colors_, camFwd);
    }
  }

  if (ui_) {
    frame_.ui = ui_->DrawList();
    for (UiDrawCmd& c : frame_.ui.cmds) {
      if (!c.worldAnchor) continue;
      Vector3 s = frame_.camera.WorldToScreen(*c.worldAnchor, frame_.width, frame_.height);
      if (s.z <= 0) c.color.a = 0;  // behind the camera: not shown
      // An anchored rect holds an offset from its anchor: an anchor at pixel 400 with x = -20 ends
      // at 380. The anchor is then cleared, leaving a plain pixel command.
      c.rect.x += s.x;
      c.rect.y += s.y;
      c.worldAnchor.reset();
    }
    // Removal waits until the loop is done, and also drops commands that arrived fully
    // transparent.
    std::erase_if(frame_.ui.cmds, [](const UiDrawCmd& c) { return c.color.a <= 0; });
  }
  double t1 = Now();
  backend_->DrawFrame(frame_);
  double t2 = Now();
  buildSeconds_ = t1 - t0;
  backendSeconds_ = t2 - t1;
}

// The frame stays in place until the next Render, so a capture can be taken at any point between
// two frames.
bool RenderSystem::TakeScreenshot(const std::string& pngPath) { return backend_->Capture(frame_, pngPath); }

}  // namespace ts
