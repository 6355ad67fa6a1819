#pragma once
// Battle-wide authored data ("battle.json"): the battle session's authored fields, the
// floating damage texts, the flame, EMP and death effects, the hero's floating bars and
// target marker, the camera rig, the on-screen controls and the practice targets. Every
// problem is a ContentError naming the file and the JSON path. What is built from these
// records is in battle_builders.h.
#include <filesystem>
#include <string>
#include <vector>

#include "battle/core/hazard_content.h"
#include "content/emitter_content.h"
#include "content/json_reader.h"
#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

struct BattleEffectDef {
  std::vector<EmitterDef> emitters;
  /// Seconds until a spawned copy removes itself; 0: its owner removes it.
  float lifetime = 0;
};

struct FloatingTextDef {
  Vector3 offset{0, 2.5f, 0};  // from the damaged tank
  Vector3 euler;               // rotation of the text object
  float fontSize = 30;         // pixels
  Color color = Color::white();
  float rise = 1.5f;           // units per second upwards
  float lifetime = 0.9f;       // seconds
  float fadeAfter = 0.4f;      // seconds before the fade starts
  float popScale = 1.4f;       // size at birth relative to the rest size
};

struct HeroUiDef {
  Vector3 offsetHealthBar{0, 2.7f, 0};
  Vector2 healthSize{2.6f, 0.3f};
  Vector2 energySize{2.6f, 0.14f};
  float gap = 0.08f;
  Color healthColor = Color::Hex(0x5fd35f);
  Color energyColor = Color::Hex(0x49c6ff);
  Color backColor = Color(0, 0, 0, 0.65f);
  Color markerColor = Color(1, 0.3f, 0.25f, 0.9f);
  float markerSize = 3.2f;
};

struct CameraRigDef {
  float pitch = 58;          // degrees down from the horizon
  float distance = 34;       // from the followed point along the view
  float fieldOfView = 42;    // vertical, degrees
  float dampTime = 0.2f;
  bool useAimOffset = true;
  Color background = Color::Hex(0x1d2630);
};

/// The battle's screen canvases keep at least this width in canvas units (the 4:3 width
/// of the 720-unit layout): narrower and portrait windows scale by their width, so the
/// joystick's half, the skill buttons' corner and the perk cards stay apart.
inline constexpr float kBattleCanvasMinWidth = 960;

struct ControlsDef {
  std::string joystick = "floating";  // "fixed" or "floating"
  float joystickRadius = 110;         // canvas units
  Vector2 joystickPosition{220, 200}; // canvas units from the bottom-left corner
  Vector2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 1;
  Color baseColor = Color(1, 1, 1, 0.18f);
  Color knobColor = Color(1, 1, 1, 0.55f);
};

struct DummyDef {
  int health = 400;
  Vector3 size{2, 1.2f, 2.6f};
  Color color = Color::Hex(0x9a6b3f);
  float minDistanceFromHero = 8;
  Color barColor = Color::Hex(0xe04a3a);
  // A target hit below this fraction of its health catches fire (so burning shows).
  float burnBelow = 0.5f;
  int burnDamage = 4;
  float burnDuration = 3;
  float burnInterval = 0.5f;
};

struct BattleContent {
  std::string file;
  bool enableFloatingDamage = true;
  FloatingTextDef floatingText;
  FloatingTextDef floatingTextPlayer;
  Color empColor = Color::Hex(0x59b8ff);
  Color invisibilityColor = Color(0.6f, 0.8f, 1, 0.35f);
  Color weaponsColor = Color::Hex(0x3a3f44);
  BattleEffectDef tankFire, tankDeath, empMain, empElectrized;
  HeroUiDef heroUi;
  CameraRigDef camera;
  ControlsDef controls;
  DummyDef dummy;
  HazardsDef hazards;
};

BattleContent ParseBattleContent(const JsonNode& root);
BattleContent LoadBattleContent(const std::filesystem::path& contentDir);

CameraRigDef ParseCameraRig(const JsonNode& node, CameraRigDef base);
ControlsDef ParseControls(const JsonNode& node, ControlsDef base);
BattleEffectDef ParseEffect(const JsonNode& node);

/// Template names the battle content registers (see BuildBattleTemplates).
inline constexpr const char* kFloatingTextTemplate = "FloatingText";
inline constexpr const char* kFloatingTextPlayerTemplate = "FloatingTextPlayer";
inline constexpr const char* kTankFireTemplate = "TankFireFX";
inline constexpr const char* kTankDeathTemplate = "TankDeathFX";
inline constexpr const char* kEmpMainTemplate = "EmpMainFX";
inline constexpr const char* kEmpElectrizedTemplate = "EmpElectrizedFX";

}  // namespace ts
