/*
 * Turns the JSON node of authored hazards into one HazardsDef of wreck, ragdoll, fire trap and
 * wall settings. The result starts with the defaults written in the structs, and a section or
 * field that is present overwrites its own default. Scalars pass their limits to the reader call,
 * while ranges and sizes are read whole first and checked here afterwards. Nothing is kept between
 * calls.
 */
#include "battle/core/hazard_content.h"

namespace ts {

HazardsDef ParseHazards(const JsonNode& n) {
  n.AllowOnly({"wreck", "ragdoll", "fireTrap", "destroyableWall"});
  HazardsDef d;
  if (auto w = n.Optional("wreck")) {
    w->AllowOnly({"turretExplodeProbability", "explosionForceRandomRange", "DisappearTime", "sinkLifetime", "color",
                  "accent"});
    WreckDef& r = d.wreck;
    if (auto v = w->Optional("turretExplodeProbability")) r.turretExplodeProbability = v->Int(0, 100);
    if (auto v = w->Optional("explosionForceRandomRange")) {
      r.explosionForceRandomRange = v->Vec2();
      // Written as a negated pass condition so that a NaN, for which these comparisons are false,
      // is refused too. [6, 9] passes, while [9, 6] goes to Fail because 9 <= 6 is false.
      if (!(r.explosionForceRandomRange.x >= 0 && r.explosionForceRandomRange.x <= r.explosionForceRandomRange.y &&
            r.explosionForceRandomRange.y <= 200))
        v->Fail("a range [min, max] with 0 <= min <= max <= 200");
    }
    if (auto v = w->Optional("DisappearTime")) r.DisappearTime = v->Float(0, 120);
    if (auto v = w->Optional("sinkLifetime")) r.sinkLifetime = v->Float(0.1f, 60);
    if (auto v = w->Optional("color")) r.color = v->ColorValue();
    if (auto v = w->Optional("accent")) r.accent = v->ColorValue();
  }
  if (auto g = n.Optional("ragdoll")) {
    g->AllowOnly({"lifetime", "mass", "skin", "suit"});
    if (auto v = g->Optional("lifetime")) d.ragdoll.lifetime = v->Float(0.1f, 60);
    if (auto v = g->Optional("mass")) d.ragdoll.mass = v->Float(0.05f, 100);
    if (auto v = g->Optional("skin")) d.ragdoll.skin = v->ColorValue();
    if (auto v = g->Optional("suit")) d.ragdoll.suit = v->ColorValue();
  }
  if (auto t = n.Optional("fireTrap")) {
    t->AllowOnly({"duration", "warning", "pause", "dotDuration", "dotInterval", "dotDps", "size", "flames", "plateColor"});
    FireTrapDef& f = d.fireTrap;
    if (auto v = t->Optional("duration")) f.duration = v->Float(0.1f, 600);
    if (auto v = t->Optional("warning")) f.warning = v->Float(0, 600);
    if (auto v = t->Optional("pause")) f.pause = v->Float(0.1f, 600);
    if (auto v = t->Optional("dotDuration")) f.dotDuration = v->Float(0, 600);
    // The lower limit keeps the tick interval above zero.
    if (auto v = t->Optional("dotInterval")) f.dotInterval = v->Float(0.05f, 60);
    if (auto v = t->Optional("dotDps")) f.dotDps = v->Int(0, 100000);
    if (auto v = t->Optional("size")) {
      f.size = v->Vec3();
      // Only x and z are held to 50; the height just has to be above 0. {3, 1.5, 3} passes and
      // {51, 1.5, 3} does not.
      if (!(f.size.x > 0 && f.size.y > 0 && f.size.z > 0 && f.size.x <= 50 && f.size.z <= 50))
        v->Fail("a size with every side above 0 (at most 50 across)");
    }
    if (auto v = t->Optional("flames")) f.flames = ParseEmitters(*v);
    if (auto v = t->Optional("plateColor")) f.plateColor = v->ColorValue();
  }
  if (auto w = n.Optional("destroyableWall")) {
    w->AllowOnly({"health", "size", "color"});
    if (auto v = w->Optional("health")) d.wall.health = v->Int(1, 1000000);
    if (auto v = w->Optional("size")) {
      d.wall.size = v->Vec3();
      // Only the length x is capped; height and thickness may take any positive value.
      if (!(d.wall.size.x > 0 && d.wall.size.y > 0 && d.wall.size.z > 0 && d.wall.size.x <= 50))
        v->Fail("a size with every side above 0 (at most 50 long)");
    }
    if (auto v = w->Optional("color")) d.wall.color = v->ColorValue();
  }
  return d;
}

}  // namespace ts
