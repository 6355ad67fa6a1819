/*
 * Start keeps the authored scale and schedules the removal; Update then derives scale and alpha
 * from the accumulated age.
 */
#include "battle/core/floating_text.h"

#include "platform/mathf.h"
#include "platform/ui/canvas.h"

namespace ts {

void FloatingText::Start() {
  restScale_ = transform().localScale();
  transform().SetLocalScale(restScale_ * popScale);
  Destroy(&gameObject(), lifetime);
}

void FloatingText::Update() {
  float dt = Time::deltaTime();
  age += dt;
  transform().SetPosition(transform().position() + Vector3(0, rise * dt, 0));
  float pop = Mathf::Clamp01(age / 0.15f);
  transform().SetLocalScale(restScale_ * Mathf::Lerp(popScale, 1.0f, pop));
  if (auto* group = gameObject().GetComponent<CanvasGroup>()) {
    float span = lifetime - fadeAfter;
    // With the defaults the fade spans 0.9 - 0.4 = 0.5 s, so alpha is 0.5 at age 0.65; a span of
    // zero or less keeps the number opaque.
    group->alpha = span > 0 ? 1.0f - Mathf::Clamp01((age - fadeAfter) / span) : 1.0f;
  }
}

}  // namespace ts
