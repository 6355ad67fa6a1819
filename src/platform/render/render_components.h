#pragma once
// What the game attaches to objects to be seen: mesh renderers, the camera, the light
// and sprites lying on the ground. All of them are plain state; the render system and
// its backend (GL or null) read them each frame, so they work the same headless.
#include <memory>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace ts {

/// Common base of everything the render system collects each frame (one cast per
/// component instead of one per kind).
class RenderComponent : public Behaviour<RenderComponent> {
 public:
  enum class Kind { Mesh, Camera, Light, GroundSprite, Particles, Trail, Line, Other };
  virtual Kind renderKind() const { return Kind::Other; }
};

class MeshRenderer : public Behaviour<MeshRenderer, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Mesh; }
  std::shared_ptr<const Mesh> mesh;
  /// Shared: copies of a template share the template's material unless given their own.
  std::shared_ptr<Material> material;
  bool castShadows = true;
  const char* typeName() const override { return "MeshRenderer"; }
};

/// Top-down camera. Orthographic: `orthographicSize` is half the visible height in
/// world units. Perspective: `fieldOfView` is the vertical angle in degrees.
class Camera : public Behaviour<Camera, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Camera; }
  bool orthographic = false;
  float orthographicSize = 12;
  float fieldOfView = 50;
  float nearClip = 0.3f;
  float farClip = 300;
  Color backgroundColor = Color::Hex(0x1d2630);

  /// The camera the renderer draws with: the first enabled one.
  static Camera* main();

  void OnEnable() override;
  void OnDisable() override;

  /// World point -> screen pixels (origin bottom-left, z = distance in front of the
  /// camera; negative behind it) for a screen of the display's size.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world, int screenWidth, int screenHeight) const;
  /// Screen pixels -> the point on the horizontal plane y = planeY the pixel looks at;
  /// nothing when the ray misses the plane.
  std::optional<Vector3> ScreenToGroundPoint(Vector2 screen, float planeY = 0) const;
  const char* typeName() const override { return "Camera"; }
};

/// Directional light; its object's forward is the light direction. Shadows are cast
/// onto the ground plane y = 0.
class Light : public Behaviour<Light, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::Light; }
  Color color = Color::white();
  float intensity = 1;
  Color ambient = Color(0.38f, 0.40f, 0.46f);
  bool shadows = true;
  float shadowStrength = 0.45f;
  const char* typeName() const override { return "Light"; }
};

/// A flat sprite lying on the ground at its object's position, turned with its yaw:
/// aim arrows, markers, area circles. Named sprites are those of the interface.
class GroundSprite : public Behaviour<GroundSprite, RenderComponent> {
 public:
  Kind renderKind() const override { return Kind::GroundSprite; }
  std::string sprite = "circle";  // "circle", "ring", "arrow", "rounded", "marker", "" (square)
  Vector2 size{1, 1};             // world units along x and z, before the object's scale
  Color color = Color::white();
  float fillAmount = 1;           // radial fill from the top, clockwise
  float height = 0.02f;           // above the object's y, to stay over the ground
  const char* typeName() const override { return "GroundSprite"; }
};

}  // namespace ts
