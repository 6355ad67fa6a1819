/*
 * Builds the visible side of weapons from primitive meshes, sprites and particles, with +Z as
 * forward. BuildProjectileLook gathers the solid parts of a body in a MeshBuilder and puts the
 * merged mesh on the root; parts with their own material or renderer become child objects.
 * BuildEffectLook adds emitters and, on request, a ground flash that GroundFlashFade then
 * animates, while BuildGunMesh returns a mesh and creates no object.
 */
#include "battle/weapons/weapon_looks.h"

#include <algorithm>
#include <cmath>

#include "battle/core/battle_builders.h"
#include "platform/render/effects.h"

namespace ts {

namespace {

// Mesh parts placed by position, rotation and scale, merged into one mesh so a gun or a
// projectile body is one draw.
class MeshBuilder {
 public:
  // Each vertex is scaled, then rotated, then moved, so scale is given in the part's own axes: a
  // cylinder turned by kAlongZ takes its length in y. Normals are divided by the scale, which
  // keeps them perpendicular to stretched faces; no component of scale may be zero. The mesh needs
  // one normal per position.
  void Add(const Mesh& m, Vector3 pos, Quaternion rot, Vector3 scale) {
    // The vertex count before this part, taken before anything is appended. With 24 vertices
    // already present, the part's index 3 becomes 27.
    auto base = static_cast<uint32_t>(out_.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
      out_.positions.push_back(rot * Vector3::Scale(m.positions[i], scale) + pos);
      Vector3 n = m.normals[i];
      out_.normals.push_back((rot * Vector3{n.x / scale.x, n.y / scale.y, n.z / scale.z}).normalized());
    }
    for (uint32_t idx : m.indices) out_.indices.push_back(base + idx);
  }
  // Moves the collected mesh out, so a builder is good for one Build. The bounds are computed
  // first because the result is const.
  std::shared_ptr<const Mesh> Build(std::string name) {
    out_.name = std::move(name);
    out_.RecalculateBounds();
    return std::make_shared<const Mesh>(std::move(out_));
  }

 private:
  Mesh out_;
};

// Cylinders and cones are built along +Y; this turns +Y onto +Z (the flight direction).
const Quaternion kAlongZ = Quaternion::Euler(90, 0, 0);

std::shared_ptr<Material> Mat(const std::string& name, Color c, bool unlit, bool transparent = false) {
  auto m = std::make_shared<Material>(name, c);
  m->unlit = unlit;
  m->transparent = transparent || c.a < 1;
  return m;
}

GameObject* Part(Engine& engine, GameObject& parent, const std::string& name, std::shared_ptr<const Mesh> mesh,
                 std::shared_ptr<Material> mat, bool shadows = false) {
  GameObject* o = engine.CreateObject(name, &parent.transform());
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = std::move(mesh);
  mr->material = std::move(mat);
  mr->castShadows = shadows;
  return o;
}

void AddTrail(Engine& engine, GameObject& root, const ProjectileLook& l, Vector3 at) {
  GameObject* o = engine.CreateObject("Trail", &root.transform());
  o->transform().SetLocalPosition(at);
  auto* t = o->AddComponent<TrailRenderer>();
  t->time = l.trailTime;
  t->startWidth = l.trailWidth;
  t->endWidth = 0;
  t->startColor = l.trailColor;
  // The same colour with alpha 0, so the tail fades out without shifting in hue.
  t->endColor = Color(l.trailColor.r, l.trailColor.g, l.trailColor.b, 0);
  // Projectiles fly straight or in wide curves: a point every 0.35 units draws them
  // smoothly with a third of the ribbon work of a finer spacing.
  t->minVertexDistance = 0.35f;
  t->maxPoints = 24;
}

// A rocket's exhaust: a short looping cone of sparks pointing backwards.
void AddFlame(Engine& engine, GameObject& root, const ProjectileLook& l, float z) {
  // z is the tail of the body. With a look size of 0.2 the sparks start 0.18 wide, shrink to 0.036
  // and leave from a cone of radius 0.04.
  GameObject* o = engine.CreateObject("Flame", &root.transform());
  o->transform().SetLocalPosition({0, 0, z});
  o->transform().SetLocalRotation(Quaternion::Euler(0, 180, 0));
  auto* ps = o->AddComponent<ParticleSystem>();
  EmitterDef d;
  d.burst = 0;
  d.rate = 40;
  d.duration = 1;
  d.looping = true;
  d.lifetime = 0.15f;
  d.speed = 3;
  d.size = l.size * 0.9f;
  d.endSize = d.size * 0.2f;
  d.startColor = l.glow;
  d.endColor = Color(1, 0.3f, 0, 0);
  d.drag = 0;
  d.shape = "cone";
  d.radius = l.size * 0.2f;
  d.coneAngle = 12;
  FillParticleSystem(*ps, d);
  // Sparks already emitted stay where they are while the rocket flies on, instead of being carried
  // along with it. Set after the fill so that this value holds.
  ps->worldSpace = true;
}

}  // namespace

// A sphere of diameter 1, so a scale equals the diameter wanted. It starts as an octahedron and
// splits each face into four twice: 8 x 4 x 4 = 128 triangles. Built on the first call and shared
// by later ones.
std::shared_ptr<const Mesh> SphereMesh() {
  static const std::shared_ptr<const Mesh> sphere = [] {
    struct Tri {
      Vector3 a, b, c;
    };
    std::vector<Tri> tris;
    const Vector3 px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
    for (Vector3 y : {py, ny})
      for (auto [a, b] : {std::pair{px, pz}, std::pair{pz, nx}, std::pair{nx, nz}, std::pair{nz, px}})
        tris.push_back({y, a, b});
    for (int level = 0; level < 2; ++level) {
      std::vector<Tri> next;
      for (const Tri& t : tris) {
        // Normalizing the edge midpoints pushes them out onto the unit sphere; without it the
        // splits would stay flat and the shape would remain an octahedron.
        Vector3 ab = (t.a + t.b).normalized(), bc = (t.b + t.c).normalized(), ca = (t.c + t.a).normalized();
        next.insert(next.end(), {{t.a, ab, ca}, {ab, t.b, bc}, {ca, bc, t.c}, {ab, bc, ca}});
      }
      tris = std::move(next);
    }
    Mesh m;
    m.name = "Sphere";
    for (Tri t : tris) {
      Vector3 a = t.a * 0.5f, b = t.b * 0.5f, c = t.c * 0.5f;
      Vector3 n = Vector3::Cross(b - a, c - a).normalized();
      // The upper and lower faces list their corners in the same order, so one half starts out
      // wound inwards. A normal pointing towards the centre reveals such a face, and swapping two
      // corners turns it round.
      if (Vector3::Dot(n, a + b + c) < 0) {
        std::swap(b, c);
        n = -n;
      }
      // Corners are not shared between triangles: each keeps its own face's normal, which gives a
      // faceted surface of 384 vertices.
      auto base = static_cast<uint32_t>(m.positions.size());
      for (Vector3 p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
      }
      m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    }
    m.RecalculateBounds();
    return std::make_shared<const Mesh>(std::move(m));
  }();
  return sphere;
}

// Each branch fills the body and picks its material; the code after the branches turns them into a
// renderer. radius matters only to the mine and the strike, whose ground sprites show the reach
// and take a diameter, hence radius * 2.
void BuildProjectileLook(Engine& engine, GameObject& root, const ProjectileLook& l, float radius) {
  const float s = l.size, len = l.length;
  MeshBuilder body;
  std::shared_ptr<Material> bodyMat;
  bool shadows = false;
  if (l.kind == "bullet") {
    body.Add(*Meshes::Box(), {}, Quaternion::identity(), {s, s, len});
    bodyMat = Mat("BulletBody", l.color, true);
  } else if (l.kind == "bolt") {
    body.Add(*Meshes::Box(), {}, Quaternion::identity(), {s * 0.5f, s * 0.5f, len});
    bodyMat = Mat("BoltCore", l.glow, true);
    Part(engine, root, "Glow", Meshes::Box(), Mat("BoltGlow", Color(l.color.r, l.color.g, l.color.b, 0.45f), true),
         false)
        ->transform()
        .SetLocalScale({s * 1.2f, s * 1.2f, len * 1.1f});
  } else if (l.kind == "shell") {
    // The two parts meet without a gap: the cylinder covers -0.5 to 0.2 of the length and the cone
    // 0.2 to 0.5, so the shell is centred on the root.
    body.Add(*Meshes::Cylinder(10), {0, 0, -len * 0.15f}, kAlongZ, {s, len * 0.7f, s});
    body.Add(*Meshes::Cone(10), {0, 0, len * 0.35f}, kAlongZ, {s, len * 0.3f, s});
    bodyMat = Mat("ShellBody", l.color, false);
    shadows = true;
  } else if (l.kind == "rocket") {
    // The cylinder covers -0.5 to 0.3 of the length and the nose 0.3 to 0.5. The two crossed boxes
    // are fins ending flush with the tail, where the flame is attached.
    body.Add(*Meshes::Cylinder(8), {0, 0, -len * 0.1f}, kAlongZ, {s, len * 0.8f, s});
    body.Add(*Meshes::Cone(8), {0, 0, len * 0.4f}, kAlongZ, {s, len * 0.2f, s});
    body.Add(*Meshes::Box(), {0, 0, -len * 0.42f}, Quaternion::identity(), {s * 2.2f, s * 0.12f, len * 0.16f});
    body.Add(*Meshes::Box(), {0, 0, -len * 0.42f}, Quaternion::identity(), {s * 0.12f, s * 2.2f, len * 0.16f});
    bodyMat = Mat("RocketBody", l.color, false);
    shadows = true;
    AddFlame(engine, root, l, -len * 0.5f);
  } else if (l.kind == "grenade") {
    body.Add(*SphereMesh(), {}, Quaternion::identity(), {s, s, s});
    body.Add(*Meshes::Cylinder(10), {}, Quaternion::identity(), {s * 1.08f, s * 0.25f, s * 1.08f});
    bodyMat = Mat("GrenadeBody", l.color, false);
    shadows = true;
    // The blinking fuse light on top.
    Part(engine, root, "Fuse", Meshes::Box(), Mat("GrenadeFuse", l.glow, true))
        ->transform()
        .SetLocalScale({s * 0.25f, s * 0.25f, s * 0.25f});
    root.transform().Find("Fuse")->SetLocalPosition({0, s * 0.55f, 0});
  } else if (l.kind == "mine") {
    // Unlike the flying kinds, the mine is built upwards from y = 0, so its root belongs at ground
    // level. The base reaches 0.12 of the size, and the upper disc starts at 0.11 so that the two
    // overlap.
    body.Add(*Meshes::Cylinder(12), {0, s * 0.06f, 0}, Quaternion::identity(), {s, s * 0.12f, s});
    body.Add(*Meshes::Cylinder(8), {0, s * 0.16f, 0}, Quaternion::identity(), {s * 0.5f, s * 0.1f, s * 0.5f});
    bodyMat = Mat("MineBody", l.color, false);
    GameObject* lamp = Part(engine, root, "Lamp", Meshes::Box(), Mat("MineLamp", l.glow, true));
    lamp->transform().SetLocalPosition({0, s * 0.24f, 0});
    lamp->transform().SetLocalScale({s * 0.14f, s * 0.08f, s * 0.14f});
    GameObject* ring = engine.CreateObject("DangerRing", &root.transform());
    auto* gs = ring->AddComponent<GroundSprite>();
    gs->sprite = "ring";
    gs->size = {radius * 2, radius * 2};
    gs->color = Color(l.glow.r, l.glow.g, l.glow.b, 0.18f);
  } else if (l.kind == "strike") {
    // The warning on the ground: the blast's edge, and a disc that fills it up until the
    // shell lands (the strike grows it).
    GameObject* ring = engine.CreateObject("DangerRing", &root.transform());
    auto* gs = ring->AddComponent<GroundSprite>();
    gs->sprite = "ring";
    gs->size = {radius * 2, radius * 2};
    gs->color = Color(l.glow.r, l.glow.g, l.glow.b, 0.85f);
    GameObject* fill = engine.CreateObject("WarningFill", &root.transform());
    auto* fs = fill->AddComponent<GroundSprite>();
    fs->sprite = "circle";
    fs->size = {radius * 2, radius * 2};
    fs->color = Color(l.color.r, l.color.g, l.color.b, 0.35f);
    fs->height = 0.03f;
  } else if (l.kind == "orb") {
    body.Add(*SphereMesh(), {}, Quaternion::identity(), {s, s, s});
    bodyMat = Mat("OrbCore", l.glow, true);
    Part(engine, root, "Halo", SphereMesh(), Mat("OrbHalo", Color(l.color.r, l.color.g, l.color.b, 0.4f), true))
        ->transform()
        .SetLocalScale({s * 1.6f, s * 1.6f, s * 1.6f});
  } else if (l.kind == "beam") {
    auto* line = root.AddComponent<LineRenderer>();
    // The line lives in the root's space and turns with it. It is one unit long whatever the
    // look's length says.
    line->useWorldSpace = false;
    line->positions = {{0, 0, 0}, {0, 0, 1}};
    line->startWidth = s;
    line->endWidth = s * 0.6f;
    line->startColor = l.glow;
    line->endColor = l.color;
  }
  // The strike and the beam set no material and therefore get no mesh renderer.
  if (bodyMat) {
    // On the root itself: one object fewer per projectile for the renderer to walk.
    auto* mr = root.AddComponent<MeshRenderer>();
    mr->mesh = body.Build(root.name + "Body");
    mr->material = bodyMat;
    mr->castShadows = shadows;
  }
  // The trail starts at the tail, half a length behind the centre.
  if (l.trail) AddTrail(engine, root, l, {0, 0, -len * 0.5f});
}

void BuildEffectLook(Engine& engine, GameObject& root, const EffectDef& def) {
  int i = 0;
  for (const EmitterDef& p : def.particles) {
    GameObject* o = engine.CreateObject("Emitter" + std::to_string(i++), &root.transform());
    o->transform().SetLocalPosition(p.offset);
    o->transform().SetLocalEulerAngles(p.euler);
    FillParticleSystem(*o->AddComponent<ParticleSystem>(), p);
  }
  if (def.groundFlash) {
    GameObject* o = engine.CreateObject("Flash", &root.transform());
    auto* gs = o->AddComponent<GroundSprite>();
    gs->sprite = "circle";
    gs->size = {def.flashSize, def.flashSize};
    gs->color = def.flashColor;
    auto* fade = o->AddComponent<GroundFlashFade>();
    // The flash lasts through the delay and at most 0.8 seconds of the duration: the defaults give
    // 0.05 + 0.8 = 0.85. The floor of 0.1 matters for an effect with both at 0, since
    // GroundFlashFade does nothing when its time is 0.
    fade->time = std::max(0.1f, def.delay + std::min(def.duration, 0.8f));
  }
}

std::shared_ptr<const Mesh> BuildGunMesh(const GunModelDef& g, const std::string& name) {
  MeshBuilder mb;
  const int n = g.barrels;
  for (int i = 0; i < n; ++i) {
    // Centres the row on x = 0: three barrels with spacing 0.3 sit at -0.3, 0 and 0.3, two at
    // -0.15 and 0.15.
    float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * g.spacing;
    if (g.launcher) {
      mb.Add(*Meshes::Box(), {x, 0, g.length * 0.5f}, Quaternion::identity(), {g.width, g.width, g.length});
    } else {
      // The barrel runs from z = 0 to its length. The ring added after it ends flush with the
      // muzzle: for length 1.6 and width 0.2 it is centred at 1.52 and 0.16 long, so it covers
      // 1.44 to 1.6.
      mb.Add(*Meshes::Cylinder(10), {x, 0, g.length * 0.5f}, kAlongZ, {g.width, g.length, g.width});
      // A muzzle ring makes the barrel read as a gun from above.
      mb.Add(*Meshes::Cylinder(10), {x, 0, g.length - g.width * 0.4f}, kAlongZ,
             {g.width * 1.35f, g.width * 0.8f, g.width * 1.35f});
    }
  }
  // A side of zero means no housing. Passing it on would also divide by zero where MeshBuilder
  // scales the normals.
  if (g.housing.x > 0 && g.housing.y > 0 && g.housing.z > 0)
    mb.Add(*Meshes::Box(), {0, 0, g.housing.z * 0.5f}, Quaternion::identity(), g.housing);
  return mb.Build(name);
}

// Remembers the size and colour set when the effect was built. Update works from these and not
// from the current values, which would compound the change every frame.
void GroundFlashFade::Start() {
  born_ = Time::time();
  if (auto* gs = gameObject().GetComponent<GroundSprite>()) {
    size0_ = gs->size;
    color0_ = gs->color;
  }
}

void GroundFlashFade::Update() {
  auto* gs = gameObject().GetComponent<GroundSprite>();
  if (!gs || time <= 0) return;
  // Runs from 0 to 1 over the fade and then stays at 1. Halfway through, a starting alpha of 0.8
  // is down to 0.4, and the size is midway between its original value and grow times that.
  float t = std::clamp((Time::time() - born_) / time, 0.0f, 1.0f);
  gs->size = size0_ * (1 + (grow - 1) * t);
  gs->color = Color(color0_.r, color0_.g, color0_.b, color0_.a * (1 - t));
}

}  // namespace ts
