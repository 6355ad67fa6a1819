#pragma once
// The render system: each frame it collects the render components, interpolates poses
// moved by fixed steps, advances particles and trails, resolves world-anchored
// interface commands, and hands the frame to its backend. With the null backend
// particles and trails still advance, so effects behave the same headless; the draw
// lists nobody reads there are left out unless buildHeadlessFrames is set.
//
// The live render components are kept in a registry (fed by the engine's live-change
// and destruction hooks) in the order a walk of the object slots would meet them:
// object slot, then place on the object. Draw order is that order.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

#include "platform/engine_system.h"
#include "platform/frontend.h"
#include "platform/render/render_frame.h"

namespace ts {

class Transform;
class Component;
class RenderComponent;

class RenderSystem final : public EngineSystem, public ScreenshotTaker {
 public:
  /// nullptr backend: the null renderer.
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend = nullptr);

  void SetUiSource(UiDrawSource* source) { ui_ = source; }
  RenderBackend& backend() { return *backend_; }
  const RenderFrame& lastFrame() const { return frame_; }

  /// Draw poses moved in fixed steps between the last two steps (smooth motion at
  /// any frame rate); off: the current pose.
  bool interpolate = true;
  /// With the null backend, build the mesh, sprite and effect lists anyway (for tests
  /// and tools that read lastFrame()). The GL backend always gets them.
  bool buildHeadlessFrames = false;

  /// Changes the camera the frame is drawn from (a viewer looking round a replay), after
  /// the scene's camera is read. Only the picture changes: no object moves.
  std::function<void(CameraState&)> viewOverride;

  void AfterFixedStep(Engine& engine) override;
  void Render(Engine& engine, float interpolation) override;
  /// Draws the present state again (a paused viewer turning its camera): particles and
  /// trails stand still, nothing advances.
  void Redraw(Engine& engine);
  void OnObjectDestroyed(Engine& engine, GameObject& obj) override;
  void OnComponentLiveChanged(Engine& engine, Component& c) override;
  int order() const override { return -100; }  // after every other system's Render

  /// Captures the last frame; false with the null renderer or on a write error.
  bool TakeScreenshot(const std::string& pngPath) override;

  /// Seconds of CPU spent building the last frame (outside the backend), and in the
  /// backend's DrawFrame.
  double buildSeconds() const { return buildSeconds_; }
  double backendSeconds() const { return backendSeconds_; }

 private:
  struct Pose {
    Vector3 prevPos, currPos;
    Quaternion prevRot, currRot;
    uint64_t version = 0;
    uint64_t seenStep = 0;
  };
  // Poses by transform slot; a slot's pose belongs to the transform of `id`.
  struct PoseSlot {
    ObjectId id;
    Pose pose;
  };
  // A live render component and the slot of its object (the first sort key).
  struct Entry {
    uint32_t slot;
    RenderComponent* rc;
  };
  static constexpr size_t kKinds = 7;  // RenderComponent::Kind without Other

  void InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot);
  void Seed(Engine& engine);
  void Track(RenderComponent& rc);
  void Untrack(RenderComponent& rc);
  static bool Collected(const RenderComponent& rc);
  // A live component is always in its kind's list; an entry whose component stopped
  // being live in a way no event reported is skipped when drawing.
  std::vector<Entry>* ListOf(const RenderComponent& rc);

  std::unique_ptr<RenderBackend> backend_;
  UiDrawSource* ui_ = nullptr;
  RenderFrame frame_;
  std::vector<PoseSlot> poses_;
  std::vector<ObjectId> drawn_;  // transforms of the mesh renderers and sprites drawn last
  std::vector<Entry> live_[kKinds];
  bool seeded_ = false;
  // Scratch of the ribbon builder, kept between frames.
  std::vector<Vector3> pts_;
  std::vector<float> widths_;
  std::vector<Color> colors_;
  uint64_t step_ = 0;
  double buildSeconds_ = 0, backendSeconds_ = 0;
  bool still_ = false;
};

}  // namespace ts
