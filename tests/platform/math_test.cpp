// The maths types against known values in the game's conventions.
#include <gtest/gtest.h>

#include "platform/mathf.h"
#include "platform/quaternion.h"
#include "platform/random.h"

namespace ts {
namespace {

void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Maths, PositiveYawTurnsForwardTowardsRight) {
  struct Case {
    float yaw;
    Vector3 forward;
  };
  // At yaw 45 the forward vector splits evenly between +Z and +X, sin 45 = cos 45 = 0.7071. The
  // expected values fix the sign of the turn: yaw 90 must give +X, not -X.
  for (Case c : {Case{0, {0, 0, 1}}, Case{90, {1, 0, 0}}, Case{180, {0, 0, -1}}, Case{-90, {-1, 0, 0}},
                 Case{45, {0.70710678f, 0, 0.70710678f}}}) {
    SCOPED_TRACE(c.yaw);
    ExpectVec(Quaternion::Euler(0, c.yaw, 0) * Vector3::forward(), c.forward);
  }
  // Positive pitch looks down; positive roll tips +Y towards -X.
  ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), {0, -1, 0});
  ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::up(), {-1, 0, 0});
}

TEST(Maths, LookRotationMatchesKnownRotations) {
  struct Case {
    Vector3 dir;
    Vector3 euler;
  };
  // Angles are expected in the 0 to 360 form, so facing -X reads 270 and not -90. The direction
  // need not have unit length: {3, 0, 3} gives yaw 45 like any other vector on that diagonal.
  for (Case c : {Case{{1, 0, 0}, {0, 90, 0}}, Case{{0, 0, -1}, {0, 180, 0}}, Case{{-1, 0, 0}, {0, 270, 0}},
                 Case{{0, -1, 1}, {45, 0, 0}}, Case{{3, 0, 3}, {0, 45, 0}}}) {
    Quaternion q = Quaternion::LookRotation(c.dir);
    ExpectVec(q.eulerAngles(), c.euler, 1e-3f);
    ExpectVec(q * Vector3::forward(), c.dir.normalized());
  }
  // A zero vector has no direction to look along, and the result is exactly identity instead of a
  // division by zero length.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  // Straight up with the default up vector still points +Z along it.
  ExpectVec(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(Maths, EulerRoundTrips) {
  // The pitches stay within 90 degrees of level (350 stands for -10) and all angles lie in 0 to
  // 360, so each rotation has one such triple and can be compared number by number.
  for (Vector3 e : {Vector3{10, 20, 30}, Vector3{350, 0, 0}, Vector3{0, 359, 0}, Vector3{45, 135, 275},
                    Vector3{80, 200, 10}}) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.eulerAngles();
    // The rotations are compared before the triples, which separates a wrong rotation from a right
    // one written with other angles.
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), q), 1e-2f) << ToString(e) << " -> " << ToString(back);
    ExpectVec(back, e, 2e-3f);
  }
  // Gimbal lock: still the same rotation.
  Quaternion g = Quaternion::Euler(90, 30, 0);
  // At pitch 90 yaw and roll turn about the same axis, so many triples describe one rotation. Only
  // the rotation is compared, with a wider tolerance than above.
  EXPECT_LT(Quaternion::Angle(Quaternion::Euler(g.eulerAngles()), g), 0.05f);
}

TEST(Maths, RotateTowardsReachesTargetExactly) {
  Quaternion from = Quaternion::Euler(0, 0, 0), to = Quaternion::Euler(0, 100, 0);
  Quaternion q = from;
  int steps = 0;
  // The loop ends on exact equality, so the last step has to land on the target itself and not
  // merely near it. The limit of 100 keeps a failure from hanging the test.
  while (!(q == to) && steps < 100) {
    q = Quaternion::RotateTowards(q, to, 30);
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 30 + 30 + 30 + 10
  EXPECT_TRUE(q == to);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(from, to, 30), from), 30, 1e-3);
  // The step of 5 is longer than the distance of 1, and the result stops at the target.
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 1}, 5), Vector3(0, 0, 1));
}

TEST(Maths, AnglesBetweenVectorsAndRotations) {
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 0, 1}), 90, 1e-4);
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180, 1e-3);
  EXPECT_NEAR(Vector3::Angle({1, 1, 0}, {1, 0, 0}), 45, 1e-4);
  // A zero vector has no angle to anything; 0 is expected where a plain division by the lengths
  // would give NaN.
  EXPECT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 0);
  EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vector3::up()), 90, 1e-4);  // yaw right is positive
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 70, 0)), 60, 1e-3);
  // The difference takes the short way through 360: from 350 to 10 is +20, and the reverse is -20,
  // not 340.
  EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20, 1e-4);
  EXPECT_NEAR(Mathf::DeltaAngle(10, 350), -20, 1e-4);
}

TEST(Maths, SmoothDampConvergesWithoutOvershoot) {
  float v = 0, x = 0;
  float prev = 0;
  // 120 steps of 1/60 s are 2 s, more than six smoothing times. v carries the speed from one call
  // to the next, so the same variable must be passed each time.
  for (int i = 0; i < 120; ++i) {
    x = Mathf::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
    EXPECT_GE(x, prev);
    EXPECT_LE(x, 10.0f);
    prev = x;
  }
  EXPECT_NEAR(x, 10, 0.05);
  // Known value: one 0.1 s step of a 0.3 s smoothing from 0 towards 1.
  float v1 = 0;
  EXPECT_NEAR(Mathf::SmoothDamp(0, 1, v1, 0.3f, 0.1f), 0.14514f, 1e-4);  // worked by hand from the spring formula
  Vector3 vv;
  // The cap of 5 units per second allows at most 0.5 units in a step of 0.1 s.
  Vector3 p = Vector3::SmoothDamp({0, 0, 0}, {10, 0, 0}, vv, 0.3f, 0.1f, 5.0f);  // speed cap
  EXPECT_LE(p.x, 0.5f + 1e-4f);
}

TEST(Maths, TruncationTowardZero) {
  EXPECT_EQ(Mathf::TruncToInt(2.9f), 2);
  // Rounding down would give -3 here; truncation drops the fraction on both sides of zero.
  EXPECT_EQ(Mathf::TruncToInt(-2.9f), -2);
  EXPECT_EQ(Vector3::Reflect({1, -1, 0}, {0, 1, 0}), Vector3(1, 1, 0));
  EXPECT_NEAR(Vector3::ClampMagnitude({3, 4, 0}, 1).magnitude(), 1, 1e-5);
}

TEST(RandomSource, IntegerRangesNeverReturnTheUpperEnd) {
  Rng r(7);
  struct Case {
    int lo, hi;
  };
  // {0, 1} and {5, 6} hold a single value, so their lowest and highest results are the same
  // number. {-3, 3} checks that a negative start does not shift the range.
  for (Case c : {Case{0, 1}, Case{0, 2}, Case{-3, 3}, Case{5, 6}, Case{0, 100}}) {
    bool sawLow = false, sawTop = false;
    for (int i = 0; i < 5000; ++i) {
      int v = r.Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      sawLow |= v == c.lo;
      sawTop |= v == c.hi - 1;
    }
    // Both ends must turn up, not just stay in bounds. With 100 values and 5000 draws, missing one
    // by chance is practically impossible, and the fixed seed makes the outcome repeatable.
    EXPECT_TRUE(sawLow && sawTop) << c.lo << ".." << c.hi;
  }
  EXPECT_EQ(r.Range(4, 4), 4);  // empty range gives the minimum
  // A reversed range is treated like an empty one and gives the first argument.
  EXPECT_EQ(r.Range(4, 2), 4);
}

TEST(RandomSource, RealRangesAndShapes) {
  Rng r(9);
  for (int i = 0; i < 2000; ++i) {
    float f = r.Range(-0.5f, 0.5f);
    ASSERT_GE(f, -0.5f);
    // Unlike the integer overload, the real one is allowed to return its upper end.
    ASSERT_LE(f, 0.5f);
    ASSERT_LE(r.insideUnitSphere().magnitude(), 1.0f + 1e-6f);
    ASSERT_LE(r.insideUnitCircle().magnitude(), 1.0f + 1e-6f);
    ASSERT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-5f);
    Quaternion q = r.rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-4f);
  }
  // a and b share a seed and must agree at every draw. c has the next seed, and one differing draw
  // out of ten is enough, as single values may coincide.
  Rng a(123), b(123), c(124);
  bool differs = false;
  for (int i = 0; i < 10; ++i) {
    uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    differs |= x != c.NextU32();
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace ts
