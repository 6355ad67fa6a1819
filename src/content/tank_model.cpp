#include "content/tank_model.h"

#include <algorithm>

#include "platform/render/render_components.h"

namespace ts {

namespace {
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
  auto trackMat = std::make_shared<Material>("TankTracks", look.tracks);
  trackMat->texture = "stripes";
  auto gunMat = std::make_shared<Material>("TankGun", look.gun);

  // The hull is an empty pivot so the game can scale or tilt the body without the tracks.
  parts.hull = engine.CreateObject("Hull", &root.transform());
  Part(engine, parts.hull->transform(), "Body", Meshes::Box(), parts.bodyMaterial, {0, 0.55f * s, 0},
       {1.6f * s, 0.6f * s, 2.4f * s});
  for (float side : {-1.0f, 1.0f})
    Part(engine, parts.hull->transform(), side < 0 ? "TrackL" : "TrackR", Meshes::Box(), trackMat,
         {side * 0.95f * s, 0.35f * s, 0}, {0.45f * s, 0.7f * s, 2.7f * s});

  parts.turret = engine.CreateObject("Turret", &root.transform());
  parts.turret->transform().SetLocalPosition({0, 0.85f * s, -0.1f * s});
  Part(engine, parts.turret->transform(), "Dome", Meshes::Cylinder(8), parts.bodyMaterial, {0, 0.2f * s, 0},
       {1.3f * s, 0.4f * s, 1.3f * s});

  parts.gun = engine.CreateObject("Gun", &parts.turret->transform());
  parts.gun->transform().SetLocalPosition({0, 0.25f * s, 0.5f * s});
  const int barrels = std::clamp(look.barrels, 1, 3);
  for (int b = 0; b < barrels; ++b) {
    float x = (static_cast<float>(b) - static_cast<float>(barrels - 1) * 0.5f) * 0.3f * s;
    Part(engine, parts.gun->transform(), "Barrel", Meshes::Cylinder(6), gunMat, {x, 0, look.gunLength * 0.5f * s},
         {0.18f * s, look.gunLength * s, 0.18f * s}, {90, 0, 0});
  }
  parts.muzzle = engine.CreateObject("Muzzle", &parts.gun->transform());
  float x0 = -static_cast<float>(barrels - 1) * 0.5f * 0.3f * s;
  parts.muzzle->transform().SetLocalPosition({x0, 0, look.gunLength * s + 0.1f});
  return parts;
}

}  // namespace ts
