/*
 * Builds the debris and hazard objects from their records, so that battle code can spawn them by
 * template name. BuildHazardTemplates builds and registers the crew figure, the trap and the wall,
 * while AddWreckPieces extends a death effect that its caller supplies. Each builder creates the
 * visible parts first, then bodies and colliders, and last the behaviour that is handed references
 * to them. The wall's looks are whole meshes assembled box by box, so breaking a wall in play
 * needs only a mesh swap.
 */
#include "battle/core/hazard_builders.h"

#include <algorithm>
#include <cmath>

#include "battle/core/battle_builders.h"
#include "battle/core/destroyable_wall.h"
#include "battle/core/fire_trap.h"
#include "battle/core/pellick_ragdoll.h"
#include "battle/core/tank_scrap_generator.h"
#include "content/tank_model.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {

// An unknown name falls back to the second one, and if that is unknown too the result is layer 0,
// so callers get a usable index and never -1.
int Layer(const char* name, const char* fallback = "Default") {
  int l = LayerMask::NameToLayer(name);
  if (l < 0) l = LayerMask::NameToLayer(fallback);
  return std::max(0, l);
}

GameObject* MeshPart(Engine& engine, Transform& parent, const char* name, std::shared_ptr<const Mesh> mesh,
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

// Each corner is scaled, turned about the box's own centre and then moved, so yaw does not shift
// the box. Normals are only turned, which is enough because scaling along the axes does not tilt a
// box's faces.
void AppendBox(Mesh& m, const Mesh& unit, Vector3 centre, Vector3 size, float yaw = 0) {
  const float c = std::cos(yaw * 3.14159265f / 180), s = std::sin(yaw * 3.14159265f / 180);
  auto turn = [c, s](Vector3 v) { return Vector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c); };
  // Indices of the unit box count from its own first vertex. If the mesh already holds 24
  // vertices, the unit's index 3 must become 27, so this is read before anything is appended.
  const auto base = static_cast<uint32_t>(m.positions.size());
  for (size_t i = 0; i < unit.positions.size(); ++i) {
    Vector3 p = unit.positions[i];
    m.positions.push_back(centre + turn(Vector3(p.x * size.x, p.y * size.y, p.z * size.z)));
    m.normals.push_back(turn(unit.normals[i]));
  }
  for (uint32_t idx : unit.indices) m.indices.push_back(base + idx);
}

std::vector<EmitterDef> DefaultFlames(const FireTrapDef& d) {
  EmitterDef pilot;  // the warning: a low flicker over the grate
  pilot.burst = 0;
  pilot.rate = 30;
  pilot.duration = 1;
  pilot.looping = true;
  pilot.lifetime = 0.5f;
  pilot.speed = 1.2f;
  pilot.size = 0.35f;
  pilot.endSize = 0.05f;
  pilot.startColor = Color(1, 0.55f, 0.1f, 0.9f);
  pilot.endColor = Color(0.6f, 0.1f, 0, 0);
  pilot.gravity = -1;
  pilot.shape = "ring";
  // The shorter side sets the radius, so the ring stays within a long narrow plate: a 3 by 2 plate
  // gives 0.6 here and 0.8 for the tall flames.
  pilot.radius = std::min(d.size.x, d.size.z) * 0.3f;
  EmitterDef flames;  // the burn: tall flames over the whole plate
  flames.burst = 0;
  flames.rate = 90;
  flames.duration = 1;
  flames.looping = true;
  flames.lifetime = 0.7f;
  flames.speed = 3.5f;
  flames.size = 0.8f;
  flames.endSize = 0.15f;
  flames.startColor = Color(1, 0.75f, 0.2f, 1);
  flames.endColor = Color(0.7f, 0.15f, 0, 0);
  flames.gravity = -2;
  flames.drag = 1;
  flames.shape = "cone";
  flames.coneAngle = 20;
  flames.radius = std::min(d.size.x, d.size.z) * 0.4f;
  flames.euler = Vector3(-90, 0, 0);
  // The order matters: BuildFireTrapTemplate puts the first emitter on the root flame object,
  // which is the one that plays alone as the warning.
  return {pilot, flames};
}

}  // namespace

void AddWreckPieces(Engine& engine, GameObject& death, const WreckDef& def) {
  TankLook look;
  look.body = def.color;
  look.tracks = Color(def.color.r * 0.6f, def.color.g * 0.6f, def.color.b * 0.6f, 1);
  look.gun = def.accent;
  look.accent = def.accent;
  look.hatch = true;
  TankParts parts = BuildTankModel(engine, death, look);
  parts.bodyMaterial->texture = "noise";
  // The pieces lie on the ground and against obstacles, but shots and tanks pass them:
  // a wreck that stopped shots made every fight round it a stream of hits on scrap.
  const int layer = Layer("Debris");

  parts.hull->SetLayer(layer);
  auto* hullBody = parts.hull->AddComponent<Rigidbody>();
  hullBody->SetIsKinematic(true);
  hullBody->SetMass(20);
  auto* hullBox = parts.hull->AddComponent<BoxCollider>();
  hullBox->SetSize({2, 0.8f, 2.6f});
  // The box spans 0.05 to 0.85 in height, just clear of the piece's own origin plane.
  hullBox->SetCenter({0, 0.45f, 0});

  parts.turret->SetLayer(layer);
  auto* turretBody = parts.turret->AddComponent<Rigidbody>();
  turretBody->SetMass(4);
  turretBody->SetAngularDrag(0.5f);
  auto* turretBox = parts.turret->AddComponent<BoxCollider>();
  turretBox->SetSize({1.1f, 0.45f, 1.1f});
  turretBox->SetCenter({0, 0.25f, 0});

  // The generator sits on the death effect itself, not on a piece, and drives both through the
  // bodies handed over below; they must exist by then.
  auto* gen = death.AddComponent<TankScrapGenerator>();
  gen->turretExplodeProbability = def.turretExplodeProbability;
  gen->explosionForceRandomRange = def.explosionForceRandomRange;
  gen->DisappearTime = def.DisappearTime;
  gen->sinkLifetime = def.sinkLifetime;
  gen->tankBase = hullBody;
  gen->turret = turretBody;
}

GameObject* BuildRagdollTemplate(Engine& engine, const RagdollDef& def) {
  GameObject* root = engine.CreateTemplate(kPellickRagdollTemplate);
  root->SetLayer(Layer("Debris", "Ignore Raycast"));
  auto skin = std::make_shared<Material>("CrewSkin", def.skin);
  auto suit = std::make_shared<Material>("CrewSuit", def.suit);
  Transform& t = root->transform();
  MeshPart(engine, t, "Torso", Meshes::Box(), suit, {0, 0, 0}, {0.42f, 0.5f, 0.26f});
  MeshPart(engine, t, "Head", Meshes::Box(), skin, {0, 0.4f, 0}, {0.24f, 0.24f, 0.24f});
  MeshPart(engine, t, "Helmet", Meshes::Cylinder(8), suit, {0, 0.53f, 0}, {0.3f, 0.08f, 0.3f});
  MeshPart(engine, t, "ArmL", Meshes::Box(), suit, {-0.3f, 0.02f, 0}, {0.13f, 0.46f, 0.14f}, {0, 0, -18});
  MeshPart(engine, t, "ArmR", Meshes::Box(), suit, {0.3f, 0.02f, 0}, {0.13f, 0.46f, 0.14f}, {0, 0, 18});
  MeshPart(engine, t, "LegL", Meshes::Box(), suit, {-0.11f, -0.5f, 0}, {0.15f, 0.52f, 0.17f});
  MeshPart(engine, t, "LegR", Meshes::Box(), suit, {0.11f, -0.5f, 0}, {0.15f, 0.52f, 0.17f});
  // One body and one box carry the whole figure. The limbs are plain meshes without joints, so it
  // tumbles as a single stiff piece.
  auto* body = root->AddComponent<Rigidbody>();
  body->SetMass(def.mass);
  body->SetAngularDrag(0.3f);
  auto* box = root->AddComponent<BoxCollider>();
  box->SetSize({0.6f, 1.3f, 0.3f});
  // The origin is the torso's centre. The legs reach down to -0.76 and the head up to 0.52, so a
  // box from -0.75 to 0.55 matches the figure's height.
  box->SetCenter({0, -0.1f, 0});
  root->AddComponent<PellickRagdoll>()->lifetime = def.lifetime;
  return root;
}

GameObject* BuildFireTrapTemplate(Engine& engine, const FireTrapDef& def) {
  GameObject* root = engine.CreateTemplate(kFireTrapTemplate);
  root->SetLayer(Layer("Hazards", "Ignore Raycast"));
  auto plate = std::make_shared<Material>("FireTrapPlate", def.plateColor);
  plate->texture = "stripes";
  MeshPart(engine, root->transform(), "Plate", Meshes::Box(), plate, {0, 0.04f, 0}, {def.size.x, 0.08f, def.size.z});
  auto* ring = root->AddComponent<GroundSprite>();
  ring->sprite = "ring";
  ring->size = {def.size.x * 1.15f, def.size.z * 1.15f};
  ring->color = Color(1, 0.45f, 0.1f, 0.55f);
  // The plate's top is at 0.08, so the ring has to lie slightly higher to stay visible.
  ring->height = 0.1f;

  // The flames: the first emitter on the "Flames" object, the others under it, so the
  // first alone is the warning and all of them together the burn.
  std::vector<EmitterDef> emitters = def.flames.empty() ? DefaultFlames(def) : def.flames;
  GameObject* flames = engine.CreateObject("Flames", &root->transform());
  flames->transform().SetLocalPosition({0, 0.1f, 0});
  for (size_t i = 0; i < emitters.size(); ++i) {
    const EmitterDef& e = emitters[i];
    GameObject* host = flames;
    // Further emitters become children of the first, because the trap starts and stops the group
    // through that one particle system.
    if (i > 0) {
      host = engine.CreateObject("Flames" + std::to_string(i), &flames->transform());
      host->transform().SetLocalPosition(e.offset);
      host->transform().SetLocalEulerAngles(e.euler);
    } else {
      host->transform().SetLocalEulerAngles(e.euler);
    }
    auto* ps = host->AddComponent<ParticleSystem>();
    FillParticleSystem(*ps, e);
    // Starting the flames is left to the trap's cycle, which begins with a pause.
    ps->playOnAwake = false;
  }

  auto* col = root->AddComponent<BoxCollider>();
  col->SetIsTrigger(true);
  col->SetSize(def.size);
  // Half the height as centre puts the volume's foot on the ground: a height of 2 covers 0 to 2.
  col->SetCenter({0, def.size.y * 0.5f, 0});
  auto* trap = root->AddComponent<FireTrap>();
  trap->duration = def.duration;
  trap->warning = def.warning;
  trap->pause = def.pause;
  trap->dotDuration = def.dotDuration;
  trap->dotInterval = def.dotInterval;
  trap->dotDps = def.dotDps;
  trap->m_col = col;
  trap->firePS = flames->GetComponent<ParticleSystem>();
  return root;
}

std::array<std::shared_ptr<const Mesh>, 4> BrickWallMeshes(Vector3 size) {
  std::shared_ptr<const Mesh> unit = Meshes::Box();
  // Bricks stretch to fill the wall exactly instead of keeping a fixed size. A wall 4.5 wide and 2
  // high gets 5 rows of 0.4 and 6 columns of 0.75; even a tiny wall has two of each.
  const int rows = std::max(2, static_cast<int>(std::round(size.y / 0.4f)));
  const int cols = std::max(2, static_cast<int>(std::round(size.x / 0.75f)));
  const float bh = size.y / static_cast<float>(rows), bw = size.x / static_cast<float>(cols);
  std::array<std::shared_ptr<const Mesh>, 4> looks;
  for (int look = 0; look < 4; ++look) {
    auto m = std::make_shared<Mesh>();
    m->name = "BrickWall" + std::to_string(look);
    for (int r = 0; r < rows; ++r) {
      const float offset = (r % 2) ? bw * 0.5f : 0;
      for (int c = 0; c < cols + (r % 2); ++c) {
        // Bricks go from the top down and from a breach in the middle outwards: a fixed
        // pattern, so every wall breaks the same way.
        const float x0 = std::max(-size.x * 0.5f, -size.x * 0.5f + bw * static_cast<float>(c) - offset);
        // Odd rows start half a brick to the left and hold one brick more, so both ends are cut to
        // halves. At width 4.5 with 0.75 bricks, the first runs from -2.25 to -1.875, the second
        // from -1.875 to -1.125 and the last from 1.875 to 2.25.
        const float x1 = std::min(size.x * 0.5f, x0 + bw - ((r % 2) && c == 0 ? offset : 0));
        // The joint below takes 0.04 off the width, so a narrower sliver would come out almost
        // flat or with a negative size.
        if (x1 - x0 < 0.05f) continue;
        const float cx = (x0 + x1) * 0.5f;
        const float fromTop = static_cast<float>(rows - 1 - r) / static_cast<float>(rows);
        const float fromMiddle = std::abs(cx) / (size.x * 0.5f);
        const float hash = std::fmod(std::abs(std::sin(static_cast<float>(r * 31 + c * 17) * 12.9898f)) * 43758.5f, 1.0f);
        const float damage = fromTop * 0.9f + (1 - fromMiddle) * 0.6f + hash * 0.3f;
        // The score above does not depend on the look, while this limit falls from 1.35 to 0.9 to
        // 0.45 for looks 1 to 3. A brick missing from one look is therefore missing from the later
        // ones too, and none reappears as the wall breaks.
        const float gone = 1.8f - 0.45f * static_cast<float>(look);
        if (look > 0 && damage > gone) continue;
        AppendBox(*m, *unit, {cx, bh * (static_cast<float>(r) + 0.5f), 0}, {x1 - x0 - 0.04f, bh - 0.04f, size.z});
      }
    }
    // Rubble at the foot of a broken wall.
    for (int k = 0; k < look * 3; ++k) {
      // Looks 1, 2 and 3 get 3, 6 and 9 pieces, spread over five places along the wall and
      // alternating between its two sides. The positions follow from k alone, so pieces of an
      // earlier look stay where they were.
      const float x = (static_cast<float>(k % 5) - 2) * size.x * 0.18f;
      const float z = (k % 2 ? 1.0f : -1.0f) * (size.z * 0.5f + 0.25f + 0.1f * static_cast<float>(k % 3));
      AppendBox(*m, *unit, {x, 0.1f, z}, {0.4f, 0.2f, 0.3f}, 20.0f * static_cast<float>(k));
    }
    // Done once all boxes are in, since the bounds have to cover the rubble in front of and behind
    // the wall as well.
    m->RecalculateBounds();
    looks[static_cast<size_t>(look)] = m;
  }
  return looks;
}

GameObject* BuildWallTemplate(Engine& engine, const DestroyableWallDef& def) {
  GameObject* root = engine.CreateTemplate(kDestroyableWallTemplate);
  root->SetLayer(Layer("Default"));
  // Tagged as a target so every shot and blast damages it (it is no enemy to aim at: it
  // is not on the enemies' layer).
  root->tag = "Enemy";
  auto looks = BrickWallMeshes(def.size);
  auto mat = std::make_shared<Material>("BrickWall", def.color);
  mat->texture = "noise";
  auto* mr = root->AddComponent<MeshRenderer>();
  mr->mesh = looks[0];
  mr->material = mat;
  auto* box = root->AddComponent<BoxCollider>();
  box->SetSize(def.size);
  // The box keeps the full size while bricks disappear: DestroyableWall swaps only the mesh, so a
  // broken wall still stops what the intact one stopped until it is destroyed.
  box->SetCenter({0, def.size.y * 0.5f, 0});
  auto* wall = root->AddComponent<DestroyableWall>();
  // Must be set before the wall's Start, which derives the breaking thresholds from it.
  wall->currentHealth = def.health;
  wall->mf = mr;
  // The wall's step 0 is looks[1], one off from the numbering here. The intact looks[0] is given
  // to the renderer alone, matching the wall's initial step of -1.
  wall->meshes = {looks[1], looks[2], looks[3]};
  return root;
}

void BuildHazardTemplates(Engine& engine, const HazardsDef& def) {
  engine.RegisterTemplate(kPellickRagdollTemplate, BuildRagdollTemplate(engine, def.ragdoll));
  engine.RegisterTemplate(kFireTrapTemplate, BuildFireTrapTemplate(engine, def.fireTrap));
  engine.RegisterTemplate(kDestroyableWallTemplate, BuildWallTemplate(engine, def.wall));
}

}  // namespace ts
