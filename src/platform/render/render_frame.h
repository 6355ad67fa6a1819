#pragma once
// One frame as the backend sees it: camera, light, mesh instances, ground sprites,
// effect triangles and the interface draw list. Built by the render system from the
// components (with interpolated poses), so a backend never walks the object tree.
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/frontend.h"
#include "platform/quaternion.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/vector.h"

namespace ts {

/// Column-major 4x4 matrix (OpenGL layout).
struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Matrix4 TRS(Vector3 t, Quaternion r, Vector3 s);
  Vector3 MultiplyPoint(Vector3 p) const;
};

struct CameraState {
  Vector3 position{0, 20, -12};
  Quaternion rotation = Quaternion::Euler(60, 0, 0);
  bool orthographic = false;
  float orthographicSize = 12;
  float fieldOfView = 50;
  float nearClip = 0.3f, farClip = 300;
  Color background = Color::Hex(0x1d2630);

  /// World -> clip space for a screen of this aspect (width / height).
  Matrix4 ViewProjection(float aspect) const;
  /// World -> pixels (origin bottom-left); z is the distance in front of the camera.
  Vector3 WorldToScreen(Vector3 world, int width, int height) const;
};

struct LightState {
  Vector3 direction = Vector3{0.4f, -1, 0.3f}.normalized();  // travel direction of the light
  Color color = Color::white();
  float intensity = 1;
  Color ambient = Color(0.38f, 0.40f, 0.46f);
  bool shadows = true;
  float shadowStrength = 0.45f;
};

struct MeshItem {
  Matrix4 world;
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<Material> material;
  bool castShadows = true;
};

struct SpriteItem {
  Matrix4 world;  // maps the unit quad (x, z in -0.5..0.5) onto the ground
  std::string sprite;
  Color color;
  float fillAmount = 1;
};

/// Particles and ribbons, already expanded into triangles.
struct EffectVertex {
  Vector3 position;
  Color color;
  Vector2 uv;     // -1..1 across a particle (soft disc); ribbons use v = 0
  float disc = 0; // 1 particle (round falloff), 0 ribbon
};

struct RenderFrame {
  int width = 1280, height = 720;
  CameraState camera;
  LightState light;
  std::vector<MeshItem> meshes;
  std::vector<SpriteItem> sprites;
  std::vector<EffectVertex> effects;
  UiDrawList ui;  // world-anchored commands already resolved to pixels
  void Clear();
};

/// Draws frames: GL with a window, or nothing (headless).
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void DrawFrame(const RenderFrame& frame) = 0;
  /// Reads the last drawn frame into a PNG; false when it cannot.
  virtual bool Capture(const RenderFrame& frame, const std::string& pngPath) = 0;
  virtual bool headless() const = 0;
};

class NullRenderBackend final : public RenderBackend {
 public:
  void DrawFrame(const RenderFrame&) override { ++frames; }
  bool Capture(const RenderFrame&, const std::string&) override { return false; }
  bool headless() const override { return true; }
  uint64_t frames = 0;
};

}  // namespace ts
