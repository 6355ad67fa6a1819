#pragma once
// The render system: each frame it collects the render components, interpolates poses
// moved by fixed steps, advances particles and trails, resolves world-anchored
// interface commands, and hands the frame to its backend. With the null backend all
// of this still runs, so effects and trails behave the same headless.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/object.h"

#include "platform/engine_system.h"
#include "platform/frontend.h"
#include "platform/render/render_frame.h"

namespace ts {

class Transform;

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

  /// Changes the camera the frame is drawn from (a viewer looking round a replay), after
  /// the scene's camera is read. Only the picture changes: no object moves.
  std::function<void(CameraState&)> viewOverride;

  void AfterFixedStep(Engine& engine) override;
  void Render(Engine& engine, float interpolation) override;
  /// Draws the present state again (a paused viewer turning its camera): particles and
  /// trails stand still, nothing advances.
  void Redraw(Engine& engine);
  void OnObjectDestroyed(Engine& engine, GameObject& obj) override;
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
  void InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot);

  std::unique_ptr<RenderBackend> backend_;
  UiDrawSource* ui_ = nullptr;
  RenderFrame frame_;
  std::unordered_map<uint64_t, Pose> poses_;
  std::vector<ObjectId> drawn_;  // transforms of the mesh renderers and sprites drawn last
  uint64_t step_ = 0;
  double buildSeconds_ = 0, backendSeconds_ = 0;
  bool still_ = false;
};

}  // namespace ts
