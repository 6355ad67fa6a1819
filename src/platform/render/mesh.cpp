/*
 * Generates the built-in unit shapes as flat-shaded triangle lists, centred on the origin and one
 * unit across. Every shape is assembled from AddTri, which orients each face away from a given
 * inner point, and passes through Finish, which computes bounds and makes the mesh immutable.
 * Meshes are built on first request and then shared, so renderers asking for the same shape get
 * the same pointer, which DrawMeshes relies on to batch them.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/mathf.h"

namespace ts {

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    boundsMin = boundsMax = Vector3::zero();
    return;
  }
  // Starts from a real point; starting from zero would pull the origin into the box of a mesh that
  // lies away from it.
  boundsMin = boundsMax = positions[0];
  for (const Vector3& p : positions) {
    boundsMin = Vector3::Min(boundsMin, p);
    boundsMax = Vector3::Max(boundsMax, p);
  }
}

namespace {

// Adds a triangle with its own flat normal; the winding is fixed so the normal points
// away from `inside`.
void AddTri(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
  Vector3 n = Vector3::Cross(b - a, c - a).normalized();
  Vector3 centre = (a + b + c) / 3.0f;
  if (Vector3::Dot(n, centre - inside) < 0) {
    // Swapping two corners reverses the winding, so the normal is negated to match.
    std::swap(b, c);
    n = -n;
  }
  auto base = static_cast<uint32_t>(m.positions.size());
  for (Vector3 p : {a, b, c}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Corners must go round the outline, because the quad is split along a-c. It adds six vertices,
// not four.
void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside) {
  AddTri(m, a, b, c, inside);
  AddTri(m, a, c, d, inside);
}

std::shared_ptr<const Mesh> Finish(Mesh m) {
  m.RecalculateBounds();
  return std::make_shared<const Mesh>(std::move(m));
}

}  // namespace

namespace Meshes {

std::shared_ptr<const Mesh> Box() {
  static const std::shared_ptr<const Mesh> box = [] {
    Mesh m;
    m.name = "Box";
    const float h = 0.5f;
    Vector3 v[8];
    // The bits of i choose the signs of x, y and z: i = 5 is binary 101, giving (+h, -h, +h).
    // Hence the order 0, 1, 3, 2 below, which walks round a face instead of crossing it.
    for (int i = 0; i < 8; ++i) v[i] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    const Vector3 o = Vector3::zero();
    AddQuad(m, v[0], v[1], v[3], v[2], o);  // -z
    AddQuad(m, v[4], v[5], v[7], v[6], o);  // +z
    AddQuad(m, v[0], v[2], v[6], v[4], o);  // -x
    AddQuad(m, v[1], v[3], v[7], v[5], o);  // +x
    AddQuad(m, v[0], v[1], v[5], v[4], o);  // -y
    AddQuad(m, v[2], v[3], v[7], v[6], o);  // +y
    return Finish(std::move(m));
  }();
  return box;
}

namespace {
// One mesh per shape and segment count, shared by every renderer that asks.
template <class Build>
std::shared_ptr<const Mesh> Cached(std::map<int, std::shared_ptr<const Mesh>>& cache, int segments, Build build) {
  // Each lambda type instantiates its own copy, so cylinders and cones have separate mutexes. The
  // lock is held during the build so that two threads cannot build the same mesh twice.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto& slot = cache[segments];
  if (!slot) slot = build();
  return slot;
}
std::shared_ptr<const Mesh> BuildCylinder(int segments);
std::shared_ptr<const Mesh> BuildCone(int segments);
}  // namespace

std::shared_ptr<const Mesh> Cylinder(int segments) {
  assert(segments >= 3 && "a cylinder needs at least 3 segments");
  static std::map<int, std::shared_ptr<const Mesh>> cache;
  return Cached(cache, segments, [segments] { return BuildCylinder(segments); });
}

std::shared_ptr<const Mesh> Cone(int segments) {
  assert(segments >= 3 && "a cone needs at least 3 segments");
  static std::map<int, std::shared_ptr<const Mesh>> cache;
  return Cached(cache, segments, [segments] { return BuildCone(segments); });
}

namespace {
// Each segment adds a side quad and one triangle per cap, 12 vertices in all, so 8 segments make
// 96.
std::shared_ptr<const Mesh> BuildCylinder(int segments) {
  Mesh m;
  m.name = "Cylinder" + std::to_string(segments);
  const Vector3 o = Vector3::zero();
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * Mathf::PI * i / segments, a1 = 2 * Mathf::PI * (i + 1) / segments;
    Vector3 p0{0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)}, p1{0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)};
    Vector3 lo{0, -0.5f, 0}, hi{0, 0.5f, 0};
    AddQuad(m, p0 + lo, p1 + lo, p1 + hi, p0 + hi, o);
    AddTri(m, lo, p0 + lo, p1 + lo, o);
    AddTri(m, hi, p0 + hi, p1 + hi, o);
  }
  return Finish(std::move(m));
}

std::shared_ptr<const Mesh> BuildCone(int segments) {
  Mesh m;
  m.name = "Cone" + std::to_string(segments);
  // `inside` lies within the cone, between base and tip, so the sloping sides face outwards.
  const Vector3 inside{0, -0.25f, 0}, tip{0, 0.5f, 0}, base{0, -0.5f, 0};
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * Mathf::PI * i / segments, a1 = 2 * Mathf::PI * (i + 1) / segments;
    Vector3 p0{0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, p1{0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)};
    AddTri(m, p0, p1, tip, inside);
    // The raised point is still above the base, which turns the base triangles downwards.
    AddTri(m, base, p0, p1, inside + Vector3{0, 0.5f, 0});
  }
  return Finish(std::move(m));
}

}  // namespace

std::shared_ptr<const Mesh> Quad() {
  static const std::shared_ptr<const Mesh> quad = [] {
    Mesh m;
    m.name = "Quad";
    // The inner point sits below the plane to make the quad face +y. In this corner order the raw
    // normal is -y, and a point in the plane would give a dot product of 0 and leave it so.
    AddQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, -1, 0});
    return Finish(std::move(m));
  }();
  return quad;
}

}  // namespace Meshes
}  // namespace ts
