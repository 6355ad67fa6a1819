#pragma once
// Procedural low-poly meshes. Meshes are immutable once built and shared between
// renderers; flat normals (each face its own vertices) give the faceted look.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vector.h"

namespace ts {

struct Mesh {
  std::string name;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;   // one per position
  std::vector<uint32_t> indices;  // triangles, clockwise seen from outside (left-handed)
  Vector3 boundsMin, boundsMax;

  void RecalculateBounds();
};

namespace Meshes {
/// Unit box centred on the origin (size 1 on every axis).
std::shared_ptr<const Mesh> Box();
/// Cylinder along +Y, radius 0.5, height 1, centred. [Limit: segments >= 3]
std::shared_ptr<const Mesh> Cylinder(int segments = 12);
/// Cone along +Y, base radius 0.5 at y = -0.5, tip at y = 0.5. [Limit: segments >= 3]
std::shared_ptr<const Mesh> Cone(int segments = 12);
/// Flat square in the XZ plane, size 1, facing +Y.
std::shared_ptr<const Mesh> Quad();
}  // namespace Meshes

}  // namespace ts
