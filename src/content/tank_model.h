#pragma once
// Procedural low-poly tank assemblies: a hull with tracks, a turret that turns on it
// and a gun with a muzzle point at its tip. Parts are children of the given root, so
// the game turns the turret by its own transform.
#include <memory>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/render/material.h"

namespace ts {

struct TankLook {
  Color body = Color::Hex(0x4f8a3c);
  Color tracks = Color::Hex(0x2b2b2b);
  Color gun = Color::Hex(0x3a3f44);
  float scale = 1;          // overall size (1: hull about 2 x 2.6 units)
  float gunLength = 1.6f;
  /// Side by side [Limit: 0..3]; 0 leaves the gun object bare, a mount for a gun mesh
  /// given later (its muzzle still sits at gunLength).
  int barrels = 1;
  // Shape variations (the defaults give the plain tank).
  Color accent = Color::Hex(0xd9c27a);  // stripe, hatch and side plates
  float hullLength = 1;     // factors on the hull's footprint and height
  float hullWidth = 1;
  float hullHeight = 1;
  int turretSides = 8;      // [Limit: 3..16] 4: a square turret, 6: hexagonal, 8+: round
  float turretSize = 1;     // factor on the turret's footprint
  float turretHeight = 1;
  float turretShade = 1;    // turret colour = body colour times this (1: the body's material)
  bool skirts = false;      // armour plates over the tracks
  bool stripe = false;      // accent stripe along the hull
  bool hatch = false;       // commander's hatch on the turret
  bool antenna = false;
};

struct TankParts {
  GameObject* hull = nullptr;
  GameObject* turret = nullptr;
  GameObject* gun = nullptr;
  GameObject* muzzle = nullptr;  // at the tip of the (first) barrel, +Z along the gun
  std::shared_ptr<Material> bodyMaterial;  // shared by the hull and the turret
};

/// Builds the parts under `root` (works for templates and scene objects alike).
TankParts BuildTankModel(Engine& engine, GameObject& root, const TankLook& look = {});

}  // namespace ts
