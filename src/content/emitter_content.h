#pragma once
// One particle emitter as authored, the same everywhere an effect is made of emitters
// (battle.json, skills/skills.json, weapons/effects.json, rewards/rewards.json):
//
//   {"burst": 12, "rate": 40, "duration": 0.2, "looping": false,
//    "lifetime": 0.6, "speed": 3, "size": 0.3, "endSize": 0.05,
//    "startColor": "#ffd34d", "endColor": "#ff400000",
//    "gravity": 0, "drag": 1.5, "shape": "cone", "radius": 0.1, "coneAngle": 25,
//    "offset": [0, 0.5, 0], "euler": [-90, 0, 0]}
//
// "lifetime", "speed", "size", "startColor" and "endColor" are required; the rest have
// the defaults below. Sizes are world units at birth and at death.
#include <string>

#include "content/json_reader.h"
#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

struct EmitterDef {
  int burst = 20;               // particles at the start of each cycle
  float rate = 0;               // particles per second over `duration`
  float duration = 0.2f;        // seconds of one emission cycle
  bool looping = false;
  float lifetime = 0.5f;        // seconds a particle lives
  float speed = 4;
  float size = 0.4f;            // at birth
  float endSize = 0.08f;        // at death
  Color startColor = Color(1, 0.8f, 0.3f, 1);
  Color endColor = Color(0.5f, 0.1f, 0, 0);
  float gravity = 0;
  float drag = 1.5f;
  std::string shape = "sphere";  // "sphere", "cone", "ring"
  float radius = 0.1f;
  float coneAngle = 25;
  Vector3 offset;               // local position of the emitter
  Vector3 euler;                // local rotation (cones point along +Z)
};

/// Caps of one emitter. Particles alive at once stay below burst + rate x lifetime: the
/// caps keep one emitter under about 60,000 of them (the shipped ones stay under 100).
inline constexpr int kMaxEmitterBurst = 1000;
inline constexpr float kMaxEmitterRate = 2000;
inline constexpr float kMaxEmitterDuration = 60;
inline constexpr float kMaxParticleLifetime = 30;

/// Throws ContentError naming the file and the JSON path of the bad value.
EmitterDef ParseEmitter(const JsonNode& node);

/// A non-empty array of emitters.
std::vector<EmitterDef> ParseEmitters(const JsonNode& list);

}  // namespace ts
