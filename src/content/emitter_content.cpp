/*
 * Turns one JSON object, or a non-empty array of them, into EmitterDef records. Each record starts
 * with the struct's defaults and is overwritten by the members present, while a missing required
 * member or an out-of-range number throws from the JsonNode accessor.
 */
#include "content/emitter_content.h"

namespace ts {

EmitterDef ParseEmitter(const JsonNode& n) {
  // Without this check a misspelt optional key would quietly leave the default in place.
  n.AllowOnly({"burst", "rate", "duration", "looping", "lifetime", "speed", "size", "endSize", "startColor", "endColor",
               "gravity", "drag", "shape", "radius", "coneAngle", "offset", "euler"});
  EmitterDef e;
  if (auto v = n.Optional("burst")) e.burst = v->Int(0, kMaxEmitterBurst);
  if (auto v = n.Optional("rate")) e.rate = v->Float(0, kMaxEmitterRate);
  if (auto v = n.Optional("duration")) e.duration = v->Float(0.01f, kMaxEmitterDuration);
  if (auto v = n.Optional("looping")) e.looping = v->Bool();
  e.lifetime = n["lifetime"].Float(0.01f, kMaxParticleLifetime);
  e.speed = n["speed"].Float(0, 200);
  e.size = n["size"].Float(0.001f, 50);
  // Derived from the size just read, so it replaces the struct's default: size 0.3 gives 0.06
  // unless "endSize" is present.
  e.endSize = e.size * 0.2f;
  if (auto v = n.Optional("endSize")) e.endSize = v->Float(0, 50);
  e.startColor = n["startColor"].ColorValue();
  e.endColor = n["endColor"].ColorValue();
  if (auto v = n.Optional("gravity")) e.gravity = v->Float(-100, 100);
  if (auto v = n.Optional("drag")) e.drag = v->Float(0, 100);
  if (auto v = n.Optional("shape")) {
    e.shape = v->Name();
    if (e.shape != "sphere" && e.shape != "cone" && e.shape != "ring")
      v->Fail("a particle shape (one of: sphere, cone, ring), found \"" + e.shape + "\"");
  }
  if (auto v = n.Optional("radius")) e.radius = v->Float(0, 100);
  if (auto v = n.Optional("coneAngle")) e.coneAngle = v->Float(0, 180);
  if (auto v = n.Optional("offset")) e.offset = v->Vec3();
  if (auto v = n.Optional("euler")) e.euler = v->Vec3();
  // Tests the merged values: burst defaults to 20, so this fails only when "burst" is written as 0
  // and the rate is 0 or absent.
  if (e.burst == 0 && e.rate == 0) n.Fail("an emitter with \"burst\" or \"rate\" above 0");
  return e;
}

std::vector<EmitterDef> ParseEmitters(const JsonNode& list) {
  if (!list.isArray() || list.size() == 0) list.Fail("a non-empty array of emitters");
  std::vector<EmitterDef> out;
  for (const JsonNode& e : list.Items()) out.push_back(ParseEmitter(e));
  return out;
}

}  // namespace ts
