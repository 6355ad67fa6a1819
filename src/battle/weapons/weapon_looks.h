#pragma once
// What the weapons look like, built from primitive meshes at content load: projectile
// bodies (bullets, bolts, shells, rockets with flames and smoke trails, grenades, mines
// with their danger ring, beams, glowing orbs), the particle effects of impacts and
// blasts, and the meshes shown on the hero's gun mount.
#include <memory>

#include "battle/weapons/weapon_content.h"
#include "platform/engine.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

/// Adds the look's parts under `root` (a projectile template pointing along +Z).
/// `radius` sizes a mine's danger ring.
void BuildProjectileLook(Engine& engine, GameObject& root, const ProjectileLook& look, float radius);

/// Adds the effect's emitters (and its ground flash) under `root`.
void BuildEffectLook(Engine& engine, GameObject& root, const EffectDef& def);

/// The gun-mount mesh of a gun: barrels (round, or square launcher tubes) side by side
/// along +Z from the origin, with an optional breech housing.
std::shared_ptr<const Mesh> BuildGunMesh(const GunModelDef& model, const std::string& name);

/// A low-poly sphere of radius 0.5 (a subdivided octahedron, flat shaded).
std::shared_ptr<const Mesh> SphereMesh();

/// Fades a ground sprite's colour to clear and grows it over `time` seconds (scorch
/// rings of blasts).
class GroundFlashFade : public Behaviour<GroundFlashFade> {
 public:
  float time = 0.6f;
  float grow = 1.5f;  // size factor reached at the end
  void Start() override;
  void Update() override;

 private:
  float born_ = 0;
  Vector2 size0_;
  Color color0_;
};

}  // namespace ts
