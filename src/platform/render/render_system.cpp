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
  out.insert(out.end(), {va, vb, vc, va, vc, vd});
}

// Flat ribbon through `pts`, widened across the view direction.
void PushRibbon(std::vector<EffectVertex>& out, const std::vector<Vector3>& pts, const std::vector<float>& widths,
                const std::vector<Color>& colors, Vector3 viewDir) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector3 seg = pts[i + 1] - pts[i];
    if (seg.sqrMagnitude() < 1e-10f) continue;
    Vector3 side = Vector3::Cross(seg, viewDir).normalized();
    Vector3 s0 = side * (widths[i] * 0.5f), s1 = side * (widths[i + 1] * 0.5f);
    PushQuad(out, pts[i] - s0, pts[i] + s0, pts[i + 1] + s1, pts[i + 1] - s1, colors[i], colors[i + 1], 0);
  }
}
}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()) {}

void RenderSystem::AfterFixedStep(Engine& engine) {
  ++step_;
  if (!interpolate) return;
  // The objects drawn last frame; one created since has no pose yet and is drawn where
  // it is.
  for (ObjectId id : drawn_) {
    auto* t = dynamic_cast<Transform*>(detail::ResolveObject(id));
    if (!t) continue;
    Pose& p = poses_[id.packed()];
    Vector3 pos = t->position();
    Quaternion rot = t->rotation();
    if (p.seenStep + 1 != step_) {
      p.prevPos = pos;
      p.prevRot = rot;
    } else {
      p.prevPos = p.currPos;
      p.prevRot = p.currRot;
    }
    p.currPos = pos;
    p.currRot = rot;
    p.version = t->version();
    p.seenStep = step_;
  }
}

void RenderSystem::InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) {
  if (interpolate) {
    auto it = poses_.find(t.id().packed());
    // Moved outside the fixed steps (in Update): the current pose is the one to show.
    if (it != poses_.end() && it->second.version == t.version() && it->second.seenStep == step_) {
      pos = Vector3::LerpUnclamped(it->second.prevPos, it->second.currPos, alpha);
      rot = Quaternion::Slerp(it->second.prevRot, it->second.currRot, alpha);
      return;
    }
  }
  pos = t.position();
  rot = t.rotation();
}

void RenderSystem::OnObjectDestroyed(Engine&, GameObject& obj) { poses_.erase(obj.transform().id().packed()); }

void RenderSystem::Redraw(Engine& engine) {
  still_ = true;
  Render(engine, 1);
  still_ = false;
}

void RenderSystem::Render(Engine& engine, float alpha) {
  double t0 = Now();
  frame_.Clear();
  drawn_.clear();
  frame_.width = engine.display().width;
  frame_.height = engine.display().height;
  const float dt = still_ ? 0.0f : engine.deltaTime();
  const float now = engine.time();

  bool haveCamera = false, haveLight = false;
  std::vector<ParticleSystem*> particles;
  std::vector<TrailRenderer*> trails;
  std::vector<LineRenderer*> lines;
  for (GameObject* go : engine.AllObjects()) {
    if (!go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      auto* rc = dynamic_cast<RenderComponent*>(c.get());
      if (!rc || !rc->enabled()) continue;
      switch (rc->renderKind()) {
        case RenderComponent::Kind::Mesh: {
          auto* mr = static_cast<MeshRenderer*>(rc);
          if (!mr->mesh || !mr->material) break;
          Vector3 pos;
          Quaternion rot;
          InterpolatedPose(go->transform(), alpha, pos, rot);
          drawn_.push_back(go->transform().id());
          frame_.meshes.push_back({Matrix4::TRS(pos, rot, go->transform().lossyScale()), mr->mesh, mr->material,
                                   mr->castShadows && !mr->material->transparent});
          break;
        }
        case RenderComponent::Kind::GroundSprite: {
          auto* gs = static_cast<GroundSprite*>(rc);
          Vector3 pos;
          Quaternion rot;
          InterpolatedPose(go->transform(), alpha, pos, rot);
          drawn_.push_back(go->transform().id());
          Vector3 s = go->transform().lossyScale();
          float yaw = rot.eulerAngles().y;
          frame_.sprites.push_back({Matrix4::TRS(pos + Vector3{0, gs->height, 0}, Quaternion::Euler(0, yaw, 0),
                                                 {gs->size.x * s.x, 1, gs->size.y * s.z}),
                                    gs->sprite, gs->color, gs->fillAmount});
          break;
        }
        case RenderComponent::Kind::Camera:
          if (!haveCamera) {
            auto* cam = static_cast<Camera*>(rc);
            CameraState& cs = frame_.camera;
            cs.position = go->transform().position();
            cs.rotation = go->transform().rotation();
            cs.orthographic = cam->orthographic;
            cs.orthographicSize = cam->orthographicSize;
            cs.fieldOfView = cam->fieldOfView;
            cs.nearClip = cam->nearClip;
            cs.farClip = cam->farClip;
            cs.background = cam->backgroundColor;
            haveCamera = true;
          }
          break;
        case RenderComponent::Kind::Light:
          if (!haveLight) {
            auto* l = static_cast<Light*>(rc);
            frame_.light = {go->transform().forward(), l->color, l->intensity, l->ambient, l->shadows,
                            l->shadowStrength};
            haveLight = true;
          }
          break;
        case RenderComponent::Kind::Particles: particles.push_back(static_cast<ParticleSystem*>(rc)); break;
        case RenderComponent::Kind::Trail: trails.push_back(static_cast<TrailRenderer*>(rc)); break;
        case RenderComponent::Kind::Line: lines.push_back(static_cast<LineRenderer*>(rc)); break;
        case RenderComponent::Kind::Other: break;
      }
    }
  }

  if (viewOverride) viewOverride(frame_.camera);
  const Vector3 camRight = frame_.camera.rotation * Vector3::right();
  const Vector3 camUp = frame_.camera.rotation * Vector3::up();
  const Vector3 camFwd = frame_.camera.rotation * Vector3::forward();
  for (ParticleSystem* ps : particles) {
    ps->Simulate(still_ ? 0.0f : ps->useUnscaledTime ? engine.unscaledDeltaTime() : dt);
    const Transform& t = ps->transform();
    for (const Particle& p : ps->particles()) {
      Vector3 c = ps->worldSpace ? p.position : t.TransformPoint(p.position);
      Color col = Color::Lerp(ps->startColor, ps->endColor, p.age / p.lifetime);
      Vector3 r = camRight * (p.size * 0.5f), u = camUp * (p.size * 0.5f);
      PushQuad(frame_.effects, c - r - u, c + r - u, c + r + u, c - r + u, col, col, 1);
    }
  }
  std::vector<Vector3> pts;
  std::vector<float> widths;
  std::vector<Color> colors;
  for (TrailRenderer* tr : trails) {
    tr->Sample(tr->transform().position(), now);
    const auto& tp = tr->points();
    pts.clear();
    widths.clear();
    colors.clear();
    for (size_t i = tp.size(); i-- > 0;) {  // newest first
      float age = tr->time > 0 ? std::clamp((now - tp[i].born) / tr->time, 0.0f, 1.0f) : 1;
      pts.push_back(tp[i].position);
      widths.push_back(tr->startWidth + (tr->endWidth - tr->startWidth) * age);
      colors.push_back(Color::Lerp(tr->startColor, tr->endColor, age));
    }
    PushRibbon(frame_.effects, pts, widths, colors, camFwd);
  }
  for (LineRenderer* lr : lines) {
    size_t n = lr->positions.size();
    if (n < 2) continue;
    pts.clear();
    widths.clear();
    colors.clear();
    for (size_t i = 0; i < n; ++i) {
      float f = static_cast<float>(i) / static_cast<float>(n - 1);
      pts.push_back(lr->useWorldSpace ? lr->positions[i] : lr->transform().TransformPoint(lr->positions[i]));
      widths.push_back(lr->startWidth + (lr->endWidth - lr->startWidth) * f);
      colors.push_back(Color::Lerp(lr->startColor, lr->endColor, f));
    }
    PushRibbon(frame_.effects, pts, widths, colors, camFwd);
  }

  if (ui_) {
    frame_.ui = ui_->DrawList();
    for (UiDrawCmd& c : frame_.ui.cmds) {
      if (!c.worldAnchor) continue;
      Vector3 s = frame_.camera.WorldToScreen(*c.worldAnchor, frame_.width, frame_.height);
      if (s.z <= 0) c.color.a = 0;  // behind the camera: not shown
      c.rect.x += s.x;
      c.rect.y += s.y;
      c.worldAnchor.reset();
    }
    std::erase_if(frame_.ui.cmds, [](const UiDrawCmd& c) { return c.color.a <= 0; });
  }
  double t1 = Now();
  backend_->DrawFrame(frame_);
  double t2 = Now();
  buildSeconds_ = t1 - t0;
  backendSeconds_ = t2 - t1;
}

bool RenderSystem::TakeScreenshot(const std::string& pngPath) { return backend_->Capture(frame_, pngPath); }

}  // namespace ts
