/*
 * Plain value types for 2D and 3D math: arithmetic, dot and cross products and named directions
 * are defined inline, while operations with clamping or special cases live in vector.cpp. The
 * binary operators return new values and the compound ones change the vector in place. The
 * operators do not check for zero divisors or non-finite components, so callers handle those.
 */
#pragma once
// Vector types with the game's conventions: left-handed, +Y up, +Z forward, +X right.
#include <cmath>
#include <string>

namespace ts {

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 right() { return {1, 0}; }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Division by zero follows float rules and yields infinity or NaN, which is why normalized
  // checks the length first.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison per component: values that differ only by rounding are unequal, and a vector
  // holding NaN does not equal itself.
  constexpr bool operator==(const Vector2&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Needs no square root; compare it with a squared limit, as ClampMagnitude does: (3, 4) gives
  // 25, against 5 * 5 for a limit of 5.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const;

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  // t is clamped, so values outside [0, 1] return an end point instead of extrapolating.
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
  // Shortens v but keeps its direction: (3, 4) limited to 1 gives (0.6, 0.8). A vector already
  // within the limit comes back unchanged.
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  /// Unsigned angle in degrees, 0..180.
  static float Angle(Vector2 from, Vector2 to);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
};

inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vector2 converts silently where a Vector3 is expected, with z set to 0.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // An index other than 0 or 1 gives z; there is no range check.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  /// Unit vector, or zero for vectors shorter than 1e-5 (as the game expects).
  Vector3 normalized() const;
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters: Cross(right, up) is forward, and swapping the arguments negates it.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  /// t is clamped to [0, 1].
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  // t outside [0, 1] extrapolates: from 0 to 10, t = 1.5 gives 15. Lerp clamps t and then calls
  // this.
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  /// Unsigned angle in degrees, 0..180; 0 when either vector is (near) zero.
  static float Angle(Vector3 from, Vector3 to);
  /// Signed angle in degrees around `axis` (positive is clockwise seen from the axis tip
  /// in the left-handed frame, as yaw).
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  // Returns exactly `target` once it is within maxDistanceDelta, so arrival can be tested with ==.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // Subtracts the result of Project, so a near-zero planeNormal returns v unchanged.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  static Vector3 Min(Vector3 a, Vector3 b);
  static Vector3 Max(Vector3 a, Vector3 b);
  /// Critically damped spring towards target; `currentVelocity` is carried between calls.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float deltaTime, float maxSpeed = INFINITY);
};

inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Prints two decimals per component, so vectors that differ by less can show the same text.
std::string ToString(Vector2 v);
std::string ToString(Vector3 v);

}  // namespace ts
