/*
 * Supplies the small numeric helpers inline and declares the longer ones. Interpolation clamps its
 * parameter to 0..1 except in LerpUnclamped, and the SmoothDamp functions keep their state in a
 * velocity the caller owns.
 */
#pragma once
// Scalar helpers in the game's conventions (degrees, truncation toward zero).
#include <algorithm>
#include <cmath>

namespace ts::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float, a subnormal; added to an ordinary value it changes nothing.
inline constexpr float Epsilon = 1.401298e-45f;

// Expects lo <= hi. A NaN fails both comparisons and passes through.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works on a falling range: (10, 0, 2.5) gives 0.75. An empty range gives 0 instead of
// dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Zero counts as positive.
inline float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself avoids overshoot; a negative maxDelta moves away from it.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
/// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowardsAngle(float current, float target, float maxDelta);
float LerpAngle(float a, float b, float t);
float Repeat(float t, float length);
float PingPong(float t, float length);
// Pass the same currentVelocity variable on every call, as it is read and updated.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed = INFINITY);
float SmoothStep(float from, float to, float t);
bool Approximately(float a, float b);
/// Conversion the game uses for damage, health, experience and prices: toward zero.
inline int TruncToInt(float v) { return static_cast<int>(v); }
// With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }  // banker's rounding, as the original engine
// Differs from TruncToInt below zero: -1.5 gives -2, not -1.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

}  // namespace ts::Mathf
