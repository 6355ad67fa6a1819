/*
 * Implements wrapping, angle and smoothing helpers. The angle functions reduce a difference to the
 * shorter way round through Repeat and then work linearly from the current angle, so results may
 * lie outside 0..360.
 */
#include "platform/mathf.h"

namespace ts::Mathf {

// Repeat(-30, 360) gives 330, as floor rounds down to -1. The clamp catches rounding errors;
// length must not be zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  // For t 5 and length 3 the wrapped value stays 5, and 3 - |5 - 3| gives 1.
  return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // From 10 to 350 the wrapped difference is 340, which becomes -20.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  // Within reach the target is returned as given, not as its equivalent near current.
  if (-maxDelta < d && d < maxDelta) return target;
  return MoveTowards(current, current + d, maxDelta);
}

float LerpAngle(float a, float b, float t) {
  float d = Repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return a + d * Clamp01(t);
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x): x = 1 gives about 0.368.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // On reaching or passing the target, the value snaps to it and the velocity becomes zero.
  if ((originalTo - current > 0.0f) == (out > originalTo)) {
    out = originalTo;
    currentVelocity = deltaTime > 0 ? (out - originalTo) / deltaTime : 0.0f;
  }
  return out;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, deltaTime, maxSpeed);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // t = 0.25 becomes 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

bool Approximately(float a, float b) {
  // The Epsilon term lets two zeros pass the strict comparison.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

}  // namespace ts::Mathf
