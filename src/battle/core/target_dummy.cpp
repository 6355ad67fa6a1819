/*
 * Builds a practice target template, places copies of it on walkable ground and runs their health,
 * burning and counting. BuildDummyTemplate copies the authored numbers onto the template, and
 * SpawnDummies instantiates it at points drawn evenly by area. Once live, a dummy adds itself to
 * the game manager's count of practice targets in Start and takes itself off in OnDestroy.
 */
#include "battle/core/target_dummy.h"

#include <cmath>

#include "battle/core/game_manager.h"
#include "content/tank_model.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ts {

void TargetDummy::Start() {
  GetMeshRenders();
  if (GameManager* gm = GameManager::instance) {
    ++gm->practiceTargets;
    counted_ = true;
    gm->RefreshCountEnemiesText();
  }
  // Falls back to the current health, and to at least 1, because Update divides by this value.
  if (maxHealth <= 0) maxHealth = std::max(1, currentHealth);
}

void TargetDummy::Update() {
  // 150 of 300 fills half the bar; health below zero is held at an empty bar.
  if (healthFill) healthFill->fillAmount = std::max(0.0f, static_cast<float>(currentHealth) / static_cast<float>(maxHealth));
}

void TargetDummy::TakeDamage(int damage, BaseBullet* bullet) {
  // The base rule runs first, so the tests below see the health left after this hit.
  BaseTank::TakeDamage(damage, bullet);
  // Burn ticks come back through here too; a running burn is left to end by itself.
  if (fireDoT || currentHealth <= 0 || burnDamage <= 0) return;
  // With 300 health and burnBelow 0.5 the limit is 150: 149 left starts a burn, 150 does not.
  if (static_cast<float>(currentHealth) < burnBelow * static_cast<float>(maxHealth))
    AddDoT(burnDamage, burnDuration, burnInterval);
}

void TargetDummy::OnDestroy() {
  GameManager* gm = GameManager::instance;
  // A dummy destroyed before its Start was never counted, so it must not lower the count.
  if (!counted_ || !gm) return;
  --gm->practiceTargets;
  gm->RefreshCountEnemiesText();
}

GameObject* BuildDummyTemplate(Engine& engine, const DummyDef& def) {
  GameObject* root = engine.CreateTemplate("TargetDummy");
  root->SetLayer(std::max(0, LayerMask::NameToLayer("Enemies")));
  root->tag = "Enemy";
  TankLook look;
  look.body = def.color;
  // The model scales with the authored length: a size.z of 5.2 gives scale 2.
  look.scale = def.size.z / 2.6f;
  look.turretSides = 4;
  TankParts parts = BuildTankModel(engine, *root, look);
  auto* box = root->AddComponent<BoxCollider>();
  box->SetSize(def.size);
  // Raised by half its height so that the box stands on the root's origin instead of being centred
  // on it.
  box->SetCenter({0, def.size.y * 0.5f, 0});
  auto* dummy = root->AddComponent<TargetDummy>();
  dummy->currentHealth = def.health;
  dummy->maxHealth = def.health;
  dummy->burnBelow = def.burnBelow;
  dummy->burnDamage = def.burnDamage;
  dummy->burnDuration = def.burnDuration;
  dummy->burnInterval = def.burnInterval;
  dummy->turret = &parts.turret->transform();
  dummy->spawnerBulletTransform = &parts.muzzle->transform();
  // The death template has to be registered before this runs, or the dummy keeps its default
  // effect.
  if (GameObject* death = engine.GetTemplate(kTankDeathTemplate)) dummy->deathEffect = death;

  GameObject* bar = engine.CreateObject("HealthBar", &root->transform());
  bar->transform().SetLocalPosition({0, 2.4f, 0});
  auto* canvas = bar->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  auto* rt = bar->AddComponent<RectTransform>();
  rt->sizeDelta = {70, 10};
  auto* back = bar->AddComponent<Image>();
  back->color = Color(0, 0, 0, 0.65f);
  back->raycastTarget = false;
  GameObject* fillObj = engine.CreateObject("Fill", &bar->transform());
  auto* frt = fillObj->AddComponent<RectTransform>();
  frt->anchorMin = {0, 0};
  frt->anchorMax = {1, 1};
  // The anchors stretch the fill over the bar and this shrinks it by 4 each way, so a 70 by 10 bar
  // holds a 66 by 6 fill.
  frt->sizeDelta = {-4, -4};
  auto* fill = fillObj->AddComponent<Image>();
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->color = def.barColor;
  fill->raycastTarget = false;
  dummy->healthFill = fill;
  return root;
}

std::vector<TargetDummy*> SpawnDummies(Engine& engine, const GameObject& dummyTemplate, const DummyDef& def, int count,
                                       Vector3 avoid) {
  std::vector<TargetDummy*> out;
  NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
  std::vector<float> cumulative;
  float total = 0;
  for (size_t t = 0; t + 2 < tri.indices.size(); t += 3) {
    float area = 0;
    Vector3 a = tri.vertices[tri.indices[t]], b = tri.vertices[tri.indices[t + 1]], c = tri.vertices[tri.indices[t + 2]];
    // Plain walkable ground only: not the tops of rocks and silos the mesh also covers.
    bool ground = std::fabs(a.y) < 0.5f && std::fabs(b.y) < 0.5f && std::fabs(c.y) < 0.5f;
    if (tri.areas[t / 3] == 0 && ground) area = Vector3::Cross(b - a, c - a).magnitude() * 0.5f;
    total += area;
    // Rejected triangles are stored too, with no area added, so that an index here matches the
    // triangle's index in the mesh.
    cumulative.push_back(total);
  }
  if (total <= 0) return out;
  auto randomPoint = [&]() {
    float r = Random::Range(0.0f, total);
    // Picks a triangle in proportion to its area. Areas 2, 0 and 3 give sums 2, 2 and 5, so r = 3
    // lands on the third one.
    size_t t = std::lower_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin();
    if (t >= cumulative.size()) t = cumulative.size() - 1;
    Vector3 a = tri.vertices[tri.indices[t * 3]], b = tri.vertices[tri.indices[t * 3 + 1]],
            c = tri.vertices[tri.indices[t * 3 + 2]];
    float u = Random::value(), v = Random::value();
    // Folds points of the parallelogram's far half back into the triangle: (0.8, 0.6) becomes
    // (0.2, 0.4).
    if (u + v > 1) {
      u = 1 - u;
      v = 1 - v;
    }
    return a + (b - a) * u + (c - a) * v;
  };
  const float minSq = def.minDistanceFromHero * def.minDistanceFromHero;
  for (int i = 0; i < count; ++i) {
    Vector3 p = randomPoint();
    // The limit of 50 redraws ends the search when little ground is far enough away; the last
    // point drawn is then used as it is.
    for (int tries = 0; tries < 50; ++tries) {
      Vector3 flat = p - avoid;
      flat.y = 0;
      if (flat.sqrMagnitude() >= minSq) break;
      p = randomPoint();
    }
    p.y = 0;
    GameObject* obj = engine.Instantiate(dummyTemplate, p, Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
    obj->name = "TargetDummy" + std::to_string(i + 1);
    out.push_back(obj->GetComponent<TargetDummy>());
  }
  return out;
}

}  // namespace ts
