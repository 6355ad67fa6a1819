/*
 * Turns an arena description into scene objects and keeps tanks out of its solids afterwards.
 * BuildArenaScene sorts the generated triangles into ground, border and one piece per obstacle,
 * gives each non-empty piece a collider and a mesh, places the level pieces and loads the
 * navigation mesh. ArenaGroundGuard, put on the root first, later checks tanks against its own
 * copy of the arena and uses that navigation mesh to find a free point. Missing templates and a
 * failed navigation load are logged and returned, not fatal.
 */
#include "battle/session/arena_scene.h"

#include <memory>

#include <cstdio>

#include "battle/core/base_tank.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

namespace ts {
namespace {

// One drawable mesh and one collision mesh from the triangles of a single obstacle (or
// of the ground), in the arena's world coordinates.
struct Piece {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
};

// Each triangle gets its own three vertices, so its normal is not shared with neighbours and edges
// stay sharp. The normal follows from the order of the corners, so reversing them turns the face
// round.
std::shared_ptr<const Mesh> FlatMesh(const Piece& p, const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
    Vector3 a = p.vertices[p.indices[t]], b = p.vertices[p.indices[t + 1]], c = p.vertices[p.indices[t + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    auto base = static_cast<uint32_t>(m->positions.size());
    for (Vector3 v : {a, b, c}) {
      m->positions.push_back(v);
      m->normals.push_back(n);
    }
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
  }
  m->RecalculateBounds();
  return m;
}

// The vertices are already in world coordinates, so the object is not moved after it is created;
// an offset here would shift collider and drawing together.
GameObject* StaticPiece(Engine& engine, Transform* parent, const std::string& name, const Piece& p,
                        const std::shared_ptr<Material>& material) {
  GameObject* go = engine.CreateObject(name, parent);
  auto* col = go->AddComponent<MeshCollider>();
  col->SetMesh(p.vertices, p.indices);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = FlatMesh(p, name);
  r->material = material;
  return go;
}

}  // namespace

// The counter is tested before it is raised, so the first step checks, then the eleventh, and so
// on.
void ArenaGroundGuard::FixedUpdate() {
  // A look every few steps is enough for a safety net; a wave of 200 tanks looked at every
  // step cost more than the rest of the battle.
  if (step_++ % kStepsPerCheck != 0) return;
  for (BaseTank* tank : gameObject().engine().FindObjectsOfType<BaseTank>()) {
    GameObject& go = tank->gameObject();
    const Vector3 p = go.transform().position();
    const std::optional<std::string> solid = SolidAt(arena, p);
    const uint64_t id = go.id().packed();
    if (!solid) {
      // An id stays in the set once entered, so a tank found inside a solid later still counts as
      // one that stood on free ground.
      onGround_.insert(id);
      continue;
    }
    if (!onGround_.count(id)) continue;
    NavMeshHit hit;
    if (!NavMesh::SamplePosition(p, hit, 1000, NavMesh::AllAreas)) continue;  // no mesh: nowhere better
    // Only x and z come from the navmesh; the height stays. A tank at (3, 1.2, 4) with its nearest
    // point at (5, 0, 4) goes to (5, 1.2, 4).
    const Vector3 to{hit.position.x, p.y, hit.position.z};
    // Agent, body and transform all get the same point, so none of them is left with the old
    // position inside the solid.
    if (auto* agent = go.GetComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled()) agent->Warp(to);
    if (auto* body = go.GetComponent<Rigidbody>()) {
      body->SetPosition(to);
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
    go.transform().SetPosition(to);
    ++putBack;
    char where[96];
    std::snprintf(where, sizeof where, " at (%.2f, %.2f); put back on the ground at (%.2f, %.2f)", p.x, p.z, to.x, to.z);
    Log::Warning("tank '" + go.name + "' was inside " + *solid + " of arena " + arena.name + where);
  }
}

ArenaBuild BuildArenaScene(Engine& engine, const Arena& arena) {
  ArenaBuild out;
  out.root = engine.CreateObject("Arena");
  out.root->AddComponent<ArenaGroundGuard>()->arena = arena;
  Transform* root = &out.root->transform();

  auto groundMat = std::make_shared<Material>("ArenaGround", Color::Hex(0x5b6b4a));
  groundMat->texture = "noise";
  auto obstacleMat = std::make_shared<Material>("ArenaObstacle", Color::Hex(0x8a8175));
  auto borderMat = std::make_shared<Material>("ArenaBorder", Color::Hex(0x4a4f57));

  // Split the arena's triangle soup by what each triangle belongs to.
  ArenaGeometry geo = BuildArenaGeometry(arena);
  Piece ground, border;
  // Indexed like arena.obstacles, so obstacleOf can be used directly as the position in this list.
  std::vector<Piece> obstacles(arena.obstacles.size());
  for (size_t t = 0; t * 3 + 2 < geo.indices.size(); ++t) {
    // Ground is the fallback: an obstacle triangle with a negative obstacle index lands here too.
    Piece* target = &ground;
    if (geo.kinds[t] == ArenaGeometry::Border) target = &border;
    else if (geo.kinds[t] == ArenaGeometry::Obstacle && geo.obstacleOf[t] >= 0)
      target = &obstacles[static_cast<size_t>(geo.obstacleOf[t])];
    for (int k = 0; k < 3; ++k) {
      // The index is taken before its vertex is added, so it equals that vertex's slot; the second
      // triangle of a piece gets 3, 4, 5.
      target->indices.push_back(static_cast<int>(target->vertices.size()));
      target->vertices.push_back(geo.vertices[static_cast<size_t>(geo.indices[t * 3 + k])]);
    }
  }
  if (!ground.indices.empty()) {
    GameObject* g = StaticPiece(engine, root, "Ground", ground, groundMat);
    g->GetComponent<MeshRenderer>()->castShadows = false;
  }
  // Empty obstacles are skipped but still use up their number, so "Obstacle4" is always entry 4 of
  // the arena's list.
  for (size_t i = 0; i < obstacles.size(); ++i)
    if (!obstacles[i].indices.empty())
      StaticPiece(engine, root, "Obstacle" + std::to_string(i), obstacles[i], obstacleMat);
  if (!border.indices.empty()) StaticPiece(engine, root, "Border", border, borderMat);

  for (const ArenaPiece& piece : arena.pieces) {
    GameObject* tmpl = engine.GetTemplate(piece.templateName);
    if (!tmpl) {
      Log::Error("arena " + arena.name + ": no template '" + piece.templateName + "' for a level piece");
      ++out.missingPieces;
      continue;
    }
    engine.Instantiate(*tmpl, piece.position, Quaternion::Euler(0, piece.yaw, 0), root);
  }

  NavigationSystem* nav = engine.GetSystem<NavigationSystem>();
  // An existing system is reused; a new one is handed over to the engine, and only a plain pointer
  // is kept here.
  if (!nav) nav = &engine.AddSystem(std::make_unique<NavigationSystem>());
  // The navmesh source is made from the arena description, not from the scene objects created
  // above.
  out.nav = nav->Load(ArenaNavSource(arena));
  if (!out.nav) Log::Error("arena " + arena.name + ": navigation mesh not built: " + out.nav.error);
  return out;
}

}  // namespace ts
