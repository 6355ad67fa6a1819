/*
 * Does the matrix work that takes world points to clip space and on to pixels, and empties a
 * frame's lists between uses. The view matrix is a TRS of the inverted camera pose, and the
 * projection is multiplied onto its left, so a point meets the view first. Element (row, column)
 * sits at m[column * 4 + row] throughout.
 */
#include "platform/render/render_frame.h"

#include <cmath>

#include "platform/mathf.h"

namespace ts {

Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                      2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                      2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  Matrix4 out;
  const float sc[3] = {s.x, s.y, s.z};
  // Each rotation column is multiplied by its own axis scale, so a point is scaled first, then
  // rotated, then moved.
  for (int c = 0; c < 3; ++c)
    for (int rr = 0; rr < 3; ++rr) out.m[c * 4 + rr] = r[c * 3 + rr] * sc[c];
  out.m[12] = t.x;
  out.m[13] = t.y;
  out.m[14] = t.z;
  return out;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
  float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  return w != 0 && w != 1 ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

namespace {
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += a.m[k * 4 + r] * b.m[c * 4 + k];
      o.m[c * 4 + r] = v;
    }
  return o;
}
}  // namespace

// Camera space is left-handed like the world (x right, y up, z forward), which is the
// orientation of GL's normalised device coordinates, so no axis is flipped.
Matrix4 CameraState::ViewProjection(float aspect) const {
  Quaternion inv = Quaternion::Inverse(rotation);
  // The view maps p to inv * p + t, which equals inv * (p - position) and puts the camera at the
  // origin.
  Vector3 t = inv * (-position);
  Matrix4 view = Matrix4::TRS(t, inv, Vector3::one());
  Matrix4 proj;
  float n = nearClip, f = farClip;
  if (orthographic) {
    float h = std::max(orthographicSize, 1e-3f), w = h * aspect;
    proj.m[0] = 1 / w;
    proj.m[5] = 1 / h;
    proj.m[10] = 2 / (f - n);
    proj.m[14] = -(f + n) / (f - n);
  } else {
    float k = 1.0f / std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    proj.m[0] = k / aspect;
    proj.m[5] = k;
    // Depth n gives z = -n and w = n, so -1 after the divide; depth f gives +1.
    proj.m[10] = (f + n) / (f - n);
    proj.m[11] = 1;
    proj.m[14] = -2 * f * n / (f - n);
    proj.m[15] = 0;
  }
  return Multiply(proj, view);
}

Vector3 CameraState::WorldToScreen(Vector3 world, int width, int height) const {
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
  Matrix4 vp = ViewProjection(aspect);
  const float* m = vp.m;
  float x = m[0] * world.x + m[4] * world.y + m[8] * world.z + m[12];
  float y = m[1] * world.x + m[5] * world.y + m[9] * world.z + m[13];
  float w = m[3] * world.x + m[7] * world.y + m[11] * world.z + m[15];
  float depth = (Quaternion::Inverse(rotation) * (world - position)).z;
  // Keeps the divide finite for a point in the plane of a perspective camera, where w equals the
  // depth.
  if (std::fabs(w) < 1e-6f) w = 1e-6f;
  return {(x / w * 0.5f + 0.5f) * static_cast<float>(width), (y / w * 0.5f + 0.5f) * static_cast<float>(height), depth};
}

// Size, camera and light keep their last values.
void RenderFrame::Clear() {
  meshes.clear();
  sprites.clear();
  effects.clear();
  ui.cmds.clear();
}

}  // namespace ts
