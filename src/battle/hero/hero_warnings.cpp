#include "battle/hero/hero_warnings.h"

#include <algorithm>
#include <cmath>

#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "platform/mathf.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_build.h"

namespace ts {

float LowHealthWarning::GlowFor(float healthFraction, float seconds) const {
  if (threshold <= 0 || healthFraction >= threshold) return 0;
  const float danger = 1 - std::clamp(healthFraction / threshold, 0.0f, 1.0f);  // 0 at the threshold, 1 at none
  const float rate = slowPulse + (fastPulse - slowPulse) * danger;
  const float wave = 0.5f + 0.5f * std::sin(seconds * rate * 2 * Mathf::PI);
  const float floor = 0.25f + 0.35f * danger;
  return floor + (1 - floor) * wave;
}

void LowHealthWarning::LateUpdate() {
  HeroTank* hero = BattleHero();
  HeroParams* p = hero ? hero->heroParams.get() : nullptr;
  float fraction = 1;
  if (hero && p && p->health > 0 && hero->currentHealth > 0)
    fraction = static_cast<float>(hero->currentHealth) / static_cast<float>(p->health);
  // The pulse runs on the real clock: it keeps its beat in a slowed or paused battle.
  phase_ += gameObject().engine().unscaledDeltaTime();
  if (phase_ > 600) phase_ = std::fmod(phase_, 60.0f);
  glow_ = GlowFor(fraction, phase_);
  if (glow_ <= 0) phase_ = 0;  // the next warning starts from the bright side of the beat
  for (size_t i = 0; i < bands.size(); ++i) {
    Image* img = bands[i].get();
    if (!img) continue;
    const float w = i < weights.size() ? weights[i] : 1;
    img->color = Color(color.r, color.g, color.b, color.a * w * glow_);
    img->gameObject().SetActive(glow_ > 0);
  }
}

LowHealthWarning* BuildLowHealthWarning(Engine& engine, Transform& parent) {
  RectTransform* root = MakeRect(engine, parent, "LowHealthWarning", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* warning = root->gameObject().AddComponent<LowHealthWarning>();
  // Three bands per edge, each a little wider and fainter than the one outside it, read
  // as a soft glow; the widths are fractions of the screen.
  const float widths[] = {0.025f, 0.055f, 0.095f};
  const float weights[] = {0.55f, 0.3f, 0.16f};
  for (int band = 0; band < 3; ++band) {
    const float w = widths[band];
    struct Edge {
      const char* name;
      Vector2 min, max;
    } edges[] = {{"Left", {0, 0}, {w * 0.5625f, 1}},
                 {"Right", {1 - w * 0.5625f, 0}, {1, 1}},
                 {"Bottom", {0, 0}, {1, w}},
                 {"Top", {0, 1 - w}, {1, 1}}};
    for (const Edge& e : edges) {
      RectTransform* rt = MakeRect(engine, root->transform(), std::string(e.name) + std::to_string(band + 1), e.min,
                                   e.max, {0, 0}, {0, 0});
      warning->bands.emplace_back(AddImage(*rt, "", Color(0, 0, 0, 0), false));
      warning->weights.push_back(weights[band]);
      rt->gameObject().SetActive(false);
    }
  }
  return warning;
}

}  // namespace ts
