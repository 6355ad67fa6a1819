/*
 * Assembles a tank from stretched box and cylinder meshes under a root object and returns pointers
 * to the pivots the game moves. Hull and turret hang from the root, the gun from the turret and
 * the muzzle from the gun, so turning the turret carries gun and muzzle along while the tracks
 * stay put. Only the mesh parts are stretched; the pivots get positions but no scale here, so
 * their children are not distorted.
 */
#include "content/tank_model.h"

#include <algorithm>

#include "platform/render/render_components.h"

namespace ts {

namespace {
// `pos` is the centre of the mesh in the parent's space and `scale` its full size, so a part
// resting on a surface is placed half its height above it.
GameObject* Part(Engine& engine, Transform& parent, const char* name, std::shared_ptr<const Mesh> mesh,
                 std::shared_ptr<Material> mat, Vector3 pos, Vector3 scale, Vector3 euler = Vector3::zero()) {
  GameObject* go = engine.CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->transform().SetLocalEulerAngles(euler);
  auto* mr = go->AddComponent<MeshRenderer>();
  mr->mesh = std::move(mesh);
  mr->material = std::move(mat);
  return go;
}
}  // namespace

TankParts BuildTankModel(Engine& engine, GameObject& root, const TankLook& look) {
  TankParts parts;
  const float s = look.scale;
  parts.bodyMaterial = std::make_shared<Material>("TankBody", look.body);
  // Materials are made anew on each call, so two tanks built with the same look can still be
  // recoloured separately.
  auto trackMat = std::make_shared<Material>("TankTracks", look.tracks);
  trackMat->texture = "stripes";
  auto gunMat = std::make_shared<Material>("TankGun", look.gun);

  // The hull is an empty pivot so the game can scale or tilt the body without the tracks.
  const float hl = look.hullLength, hw = look.hullWidth, hh = look.hullHeight;
  parts.hull = engine.CreateObject("Hull", &root.transform());
  // The box is centred at half its height above 0.25: with hullHeight 1 and scale 1 it is centred
  // at 0.55, is 0.6 high and spans 0.25 to 0.85.
  Part(engine, parts.hull->transform(), "Body", Meshes::Box(), parts.bodyMaterial, {0, (0.25f + 0.3f * hh) * s, 0},
       {1.6f * hw * s, 0.6f * hh * s, 2.4f * hl * s});
  for (float side : {-1.0f, 1.0f})
    Part(engine, parts.hull->transform(), side < 0 ? "TrackL" : "TrackR", Meshes::Box(), trackMat,
         {side * (0.95f * hw) * s, 0.35f * s, 0}, {0.45f * s, 0.7f * s, 2.7f * hl * s});
  const float deck = (0.25f + 0.6f * hh) * s;  // top of the hull
  std::shared_ptr<Material> accentMat;
  // The condition must name every option that uses accentMat below, otherwise that part would be
  // given a null material.
  if (look.skirts || look.stripe || look.hatch) accentMat = std::make_shared<Material>("TankAccent", look.accent);
  // The plates overlap the tracks slightly: at width and scale 1 a track ends at 0.95 + 0.225 =
  // 1.175 and the plate starts at 0.95 + 0.22 = 1.17.
  if (look.skirts)
    for (float side : {-1.0f, 1.0f})
      Part(engine, parts.hull->transform(), side < 0 ? "SkirtL" : "SkirtR", Meshes::Box(), accentMat,
           {side * (0.95f * hw + 0.26f) * s, 0.5f * s, 0.05f * s}, {0.08f * s, 0.45f * s, 2.3f * hl * s});
  // The stripe is 0.02 thick and centred 0.005 above the deck, so it is partly sunk in and its top
  // stands 0.015 clear of the hull instead of sharing its surface.
  if (look.stripe)
    Part(engine, parts.hull->transform(), "Stripe", Meshes::Box(), accentMat, {0, deck + 0.005f * s, 0},
         {0.35f * hw * s, 0.02f * s, 2.3f * hl * s});

  const float ts = look.turretSize, th = look.turretHeight;
  parts.turret = engine.CreateObject("Turret", &root.transform());
  parts.turret->transform().SetLocalPosition({0, deck, -0.1f * s});
  const int sides = std::clamp(look.turretSides, 3, 16);
  std::shared_ptr<Material> turretMat = parts.bodyMaterial;
  // At exactly 1 the turret keeps the hull's material, so a later change to bodyMaterial recolours
  // both. Any other shade gives the turret its own material, which such a change does not reach.
  if (look.turretShade != 1) {
    Color c = look.body;
    float k = look.turretShade;
    turretMat = std::make_shared<Material>("TankTurret", Color(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k),
                                                             std::min(1.0f, c.b * k), c.a));
  }
  Part(engine, parts.turret->transform(), "Dome", sides == 4 ? Meshes::Box() : Meshes::Cylinder(sides),
       turretMat, {0, 0.2f * th * s, 0},
       sides == 4 ? Vector3{1.15f * ts * s, 0.4f * th * s, 1.3f * ts * s} : Vector3{1.3f * ts * s, 0.4f * th * s, 1.3f * ts * s});
  if (look.hatch)
    Part(engine, parts.turret->transform(), "Hatch", Meshes::Cylinder(8), accentMat, {0.2f * ts * s, 0.44f * th * s, -0.2f * ts * s},
         {0.4f * s, 0.1f * s, 0.4f * s});
  if (look.antenna)
    Part(engine, parts.turret->transform(), "Antenna", Meshes::Cylinder(4), gunMat,
         {-0.45f * ts * s, (0.4f * th + 0.6f) * s, -0.35f * ts * s}, {0.04f * s, 1.2f * s, 0.04f * s});

  parts.gun = engine.CreateObject("Gun", &parts.turret->transform());
  parts.gun->transform().SetLocalPosition({0, 0.25f * th * s, 0.5f * ts * s});
  const int barrels = std::clamp(look.barrels, 0, 3);
  for (int b = 0; b < barrels; ++b) {
    // Barrels are spread evenly around the gun's axis, 0.3 apart: two sit at -0.15 and 0.15, three
    // at -0.3, 0 and 0.3 (scale 1).
    float x = (static_cast<float>(b) - static_cast<float>(barrels - 1) * 0.5f) * 0.3f * s;
    Part(engine, parts.gun->transform(), "Barrel", Meshes::Cylinder(6), gunMat, {x, 0, look.gunLength * 0.5f * s},
         {0.18f * s, look.gunLength * s, 0.18f * s}, {90, 0, 0});
  }
  parts.muzzle = engine.CreateObject("Muzzle", &parts.gun->transform());
  // Same x as barrel 0 in the loop above. The guard matters for a bare gun: with 0 barrels the
  // formula would give +0.15 instead of the centre.
  float x0 = barrels > 1 ? -static_cast<float>(barrels - 1) * 0.5f * 0.3f * s : 0.0f;
  parts.muzzle->transform().SetLocalPosition({x0, 0, look.gunLength * s + 0.1f});
  return parts;
}

}  // namespace ts
