/*
 * Reads battle.json into one BattleContent record. Each parser first names the keys it accepts,
 * then starts from a record with defaults and overwrites what the node supplies; Optional is used
 * for keys that may be absent, plain indexing for those that must be there. ParseBattleContent
 * walks the sections and passes each to its parser, while LoadBattleContent adds the file reading.
 * A new key therefore needs a field, an entry in the AllowOnly list and a line that reads it.
 */
#include "battle/core/battle_content.h"

#include <algorithm>


namespace ts {

namespace {

FloatingTextDef ParseFloatingText(const JsonNode& n) {
  n.AllowOnly({"offset", "euler", "fontSize", "color", "rise", "lifetime", "fadeAfter", "popScale"});
  FloatingTextDef d;
  if (auto v = n.Optional("offset")) d.offset = v->Vec3();
  if (auto v = n.Optional("euler")) d.euler = v->Vec3();
  if (auto v = n.Optional("fontSize")) d.fontSize = v->Float(4, 200);
  if (auto v = n.Optional("color")) d.color = v->ColorValue();
  if (auto v = n.Optional("rise")) d.rise = v->Float(0, 50);
  // Read before fadeAfter, whose upper bound it is: with a lifetime of 0.5 the fade may start at
  // 0.5 at the latest.
  d.lifetime = n["lifetime"].Float(0.05f, 10);
  if (auto v = n.Optional("fadeAfter")) d.fadeAfter = v->Float(0, d.lifetime);
  if (auto v = n.Optional("popScale")) d.popScale = v->Float(0.1f, 5);
  return d;
}

HeroUiDef ParseHeroUi(const JsonNode& n) {
  n.AllowOnly({"offsetHealthBar", "healthSize", "energySize", "gap", "healthColor", "energyColor", "backColor",
               "markerColor", "markerSize"});
  HeroUiDef d;
  if (auto v = n.Optional("offsetHealthBar")) d.offsetHealthBar = v->Vec3();
  auto size = [](const JsonNode& s) {
    Vector2 v = s.Vec2();
    // Both limits are exclusive, so 0 and 50 fail. Written as a negated condition, the test also
    // fails a NaN, for which every comparison is false.
    if (!(v.x > 0 && v.y > 0 && v.x < 50 && v.y < 50)) s.Fail("a size [width, height] above 0 and below 50");
    return v;
  };
  if (auto v = n.Optional("healthSize")) d.healthSize = size(*v);
  if (auto v = n.Optional("energySize")) d.energySize = size(*v);
  if (auto v = n.Optional("gap")) d.gap = v->Float(0, 5);
  if (auto v = n.Optional("healthColor")) d.healthColor = v->ColorValue();
  if (auto v = n.Optional("energyColor")) d.energyColor = v->ColorValue();
  if (auto v = n.Optional("backColor")) d.backColor = v->ColorValue();
  if (auto v = n.Optional("markerColor")) d.markerColor = v->ColorValue();
  if (auto v = n.Optional("markerSize")) d.markerSize = v->Float(0.1f, 50);
  return d;
}

DummyDef ParseDummy(const JsonNode& n) {
  n.AllowOnly({"health", "size", "color", "minDistanceFromHero", "barColor", "burnBelow", "burnDamage", "burnDuration",
               "burnInterval"});
  DummyDef d;
  // The one key a dummy has to give; the others fall back to the defaults in DummyDef.
  d.health = n["health"].Int(1, 1000000);
  if (auto v = n.Optional("size")) {
    d.size = v->Vec3();
    // One flat side is enough to fail: [2, 0, 2.6] is refused although the other two sides are
    // fine.
    if (!(d.size.x > 0 && d.size.y > 0 && d.size.z > 0)) v->Fail("a size with every side above 0");
  }
  if (auto v = n.Optional("color")) d.color = v->ColorValue();
  if (auto v = n.Optional("minDistanceFromHero")) d.minDistanceFromHero = v->Float(0, 500);
  if (auto v = n.Optional("barColor")) d.barColor = v->ColorValue();
  // A fraction of the health, not points: 0.5 on a target with 400 health means 200.
  if (auto v = n.Optional("burnBelow")) d.burnBelow = v->Float(0, 1);
  if (auto v = n.Optional("burnDamage")) d.burnDamage = v->Int(0, 1000000);
  if (auto v = n.Optional("burnDuration")) d.burnDuration = v->Float(0, 600);
  // The lower bound keeps the interval above 0. In a burn loop like BaseTank::DoTDamage this wait
  // is all that separates one hit from the next.
  if (auto v = n.Optional("burnInterval")) d.burnInterval = v->Float(0.05f, 60);
  return d;
}

}  // namespace

// Shared by the four battle effects. The emitters are required, while a missing lifetime stays 0.
BattleEffectDef ParseEffect(const JsonNode& n) {
  n.AllowOnly({"emitters", "lifetime"});
  BattleEffectDef d;
  d.emitters = ParseEmitters(n["emitters"]);
  if (auto v = n.Optional("lifetime")) d.lifetime = v->Float(0, 600);
  return d;
}

// The base record comes in by value and is returned with the node's keys laid over it, so the
// caller's copy is untouched. A node with only a distance of 20 over the defaults keeps pitch 58
// and changes the distance from 34 to 20.
CameraRigDef ParseCameraRig(const JsonNode& n, CameraRigDef d) {
  n.AllowOnly({"pitch", "distance", "fieldOfView", "dampTime", "useAimOffset", "background"});
  if (auto v = n.Optional("pitch")) d.pitch = v->Float(10, 90);
  if (auto v = n.Optional("distance")) d.distance = v->Float(2, 500);
  if (auto v = n.Optional("fieldOfView")) d.fieldOfView = v->Float(5, 120);
  if (auto v = n.Optional("dampTime")) d.dampTime = v->Float(0, 10);
  // The base value doubles as the fallback here, which keeps it when the key is absent.
  d.useAimOffset = n.Bool("useAimOffset", d.useAimOffset);
  if (auto v = n.Optional("background")) d.background = v->ColorValue();
  return d;
}

// Lays the node over a base record in the same way as ParseCameraRig.
ControlsDef ParseControls(const JsonNode& n, ControlsDef d) {
  n.AllowOnly({"joystick", "joystickRadius", "joystickPosition", "referenceResolution", "matchWidthOrHeight", "baseColor",
               "knobColor"});
  if (auto v = n.Optional("joystick")) {
    d.joystick = v->Name();
    // Only these two spellings pass, so code that reads the field has just two cases to handle.
    if (d.joystick != "fixed" && d.joystick != "floating") v->Fail("\"fixed\" or \"floating\"");
  }
  if (auto v = n.Optional("joystickRadius")) d.joystickRadius = v->Float(10, 1000);
  if (auto v = n.Optional("joystickPosition")) d.joystickPosition = v->Vec2();
  if (auto v = n.Optional("referenceResolution")) {
    d.referenceResolution = v->Vec2();
    // Both sides are checked and 100 itself passes: 1280 by 90 fails, 100 by 100 does not.
    if (!(d.referenceResolution.x >= 100 && d.referenceResolution.y >= 100))
      v->Fail("a resolution of at least 100 x 100");
  }
  if (auto v = n.Optional("matchWidthOrHeight")) d.matchWidthOrHeight = v->Float(0, 1);
  if (auto v = n.Optional("baseColor")) d.baseColor = v->ColorValue();
  if (auto v = n.Optional("knobColor")) d.knobColor = v->ColorValue();
  return d;
}

BattleContent ParseBattleContent(const JsonNode& root) {
  root.AllowOnly({"gameManager", "effects", "heroUi", "camera", "controls", "dummy", "hazards"});
  BattleContent c;
  c.file = root.file();
  // The gameManager, effects and dummy sections are required; heroUi, camera, controls and hazards
  // may be left out and then keep their defaults.
  JsonNode gm = root["gameManager"];
  gm.AllowOnly({"enableFloatingDamage", "floatingText", "floatingTextPlayer", "empColor", "invisibilityColor",
                "weaponsColor"});
  c.enableFloatingDamage = gm["enableFloatingDamage"].Bool();
  c.floatingText = ParseFloatingText(gm["floatingText"]);
  c.floatingTextPlayer = ParseFloatingText(gm["floatingTextPlayer"]);
  if (auto v = gm.Optional("empColor")) c.empColor = v->ColorValue();
  if (auto v = gm.Optional("invisibilityColor")) c.invisibilityColor = v->ColorValue();
  if (auto v = gm.Optional("weaponsColor")) c.weaponsColor = v->ColorValue();
  JsonNode fx = root["effects"];
  fx.AllowOnly({"tankFire", "tankDeath", "empMain", "empElectrized"});
  c.tankFire = ParseEffect(fx["tankFire"]);
  c.tankDeath = ParseEffect(fx["tankDeath"]);
  c.empMain = ParseEffect(fx["empMain"]);
  c.empElectrized = ParseEffect(fx["empElectrized"]);
  if (auto v = root.Optional("heroUi")) c.heroUi = ParseHeroUi(*v);
  // The record's own defaults serve as the base, so a partial camera section changes just the keys
  // it lists.
  if (auto v = root.Optional("camera")) c.camera = ParseCameraRig(*v, c.camera);
  if (auto v = root.Optional("controls")) c.controls = ParseControls(*v, c.controls);
  c.dummy = ParseDummy(root["dummy"]);
  if (auto v = root.Optional("hazards")) c.hazards = ParseHazards(*v);
  return c;
}

// Reads and parses in one step; ParseBattleContent alone serves a tree that is already loaded.
BattleContent LoadBattleContent(const std::filesystem::path& contentDir) {
  return ParseBattleContent(LoadJsonFile(contentDir / "battle.json", "battle.json"));
}

}  // namespace ts
