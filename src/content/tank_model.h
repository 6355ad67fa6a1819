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
  int barrels = 1;          // side by side  [Limit: 1..3]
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
