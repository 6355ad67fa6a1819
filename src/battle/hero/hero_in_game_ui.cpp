#include "battle/hero/hero_in_game_ui.h"

#include <algorithm>

#include "platform/mathf.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {
void ScaleBar(const Ref<Transform>& bar, float percent) {
  if (!bar) return;
  Vector3 s = bar->localScale();
  // A zero scale would make the bar degenerate for the renderer; a sliver reads as empty.
  s.x = std::max(Mathf::Clamp01(percent / 100.0f), 1e-4f);
  bar->SetLocalScale(s);
}
}  // namespace

void HeroInGameUI::RefreshHealth(float percent) { ScaleBar(healthBar, percent); }
void HeroInGameUI::RefreshOverheat(float percent) { ScaleBar(overheatBar, percent); }

void HeroInGameUI::LateUpdate() {
  if (followed) transform().SetPosition(followed->position() + offsetHealthBar);
  if (faceCamera)
    if (Camera* cam = Camera::main()) transform().SetRotation(cam->transform().rotation());
}

}  // namespace ts
