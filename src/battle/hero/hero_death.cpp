#include "battle/hero/hero_death.h"

#include <algorithm>
#include <memory>

#include "battle/hero/camera_follow.h"
#include "battle/hero/hero_tank.h"
#include "platform/render/render_components.h"

namespace ts {

void HeroDeathMoment::Start() {
  active_ = true;
  Apply(slowScale);
}

void HeroDeathMoment::Apply(float scale) {
  set_ = std::clamp(scale, 0.01f, 1.0f);
  gameObject().engine().SetTimeScale(set_);
}

void HeroDeathMoment::Update() {
  if (!active_) return;
  Engine& engine = gameObject().engine();
  // A pause or a panel set the clock: theirs from now on.
  if (engine.timeScale() != set_) {
    active_ = false;
    return;
  }
  elapsed_ += engine.unscaledDeltaTime();
  const float t = slowSeconds > 0 ? std::clamp(elapsed_ / slowSeconds, 0.0f, 1.0f) : 1.0f;
  // Eases back: the first part stays slow, the end catches up.
  Apply(slowScale + (1 - slowScale) * t * t);
  if (t >= 1) active_ = false;
}

Color WreckColor(Color c) { return Color(c.r * 0.22f + 0.03f, c.g * 0.22f + 0.03f, c.b * 0.22f + 0.03f, 1); }

GameObject* LeaveHeroWreck(HeroTank& hero) {
  Engine& engine = hero.gameObject().engine();
  if (hero.meshRends.empty()) hero.GetMeshRenders();
  GameObject* wreck = engine.CreateObject("HeroWreck");
  wreck->transform().SetPositionAndRotation(hero.transform().position(), hero.transform().rotation());
  // One dark skin per skin of the tank, so parts that differ stay apart.
  std::vector<std::pair<const Material*, std::shared_ptr<Material>>> skins;
  auto darkened = [&](const std::shared_ptr<Material>& own) {
    for (const auto& [from, to] : skins)
      if (from == own.get()) return to;
    auto m = std::make_shared<Material>("HeroWreck", WreckColor(own->color));
    m->texture = own->texture;
    skins.emplace_back(own.get(), m);
    return m;
  };
  int n = 0;
  for (size_t i = 0; i < hero.meshRends.size(); ++i) {
    MeshRenderer* r = hero.meshRends[i].get();
    if (!r || !r->enabled() || !r->gameObject().activeInHierarchy() || !r->mesh) continue;
    // The tank's own skin, not a skill's tint it may wear now; effect shells stay out.
    const std::shared_ptr<Material>& own =
        i < hero.ownMats.size() && hero.ownMats[i] ? hero.ownMats[i] : r->material;
    if (!own || own->transparent || own->unlit) continue;
    GameObject* part = engine.CreateObject("Part" + std::to_string(++n), &wreck->transform());
    const Transform& from = r->transform();
    part->transform().SetPositionAndRotation(from.position(), from.rotation());
    part->transform().SetLocalScale(from.lossyScale());
    auto* copy = part->AddComponent<MeshRenderer>();
    copy->mesh = r->mesh;
    copy->material = darkened(own);
  }
  wreck->AddComponent<HeroDeathMoment>();
  if (auto* rig = engine.FindObjectOfType<CameraFollow>()) rig->playerToFollowTransform = &wreck->transform();
  return wreck;
}

}  // namespace ts
