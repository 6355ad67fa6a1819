/*
 * Start queues the blast and the removal together, Update only scales the disc in between, and
 * `blasts` stops both further growth and a second blast.
 */
#include "battle/weapons/artillery_strike.h"

#include <algorithm>

#include "battle/weapons/weapon_links.h"
#include "platform/render/render_components.h"

namespace ts {

void ArtilleryStrike::Start() {
  born_ = Time::time();
  const float t = std::max(0.0f, telegraphTiming);
  Invoke("DoExplosions", t);
  Destroy(&gameObject(), t + 0.5f);
  if (warningFill) warningFill->size = {0, 0};
}

void ArtilleryStrike::Update() {
  if (!warningFill || blasts > 0) return;
  // With a telegraphTiming of 2, half a second gives k = 0.25, and a damageRadius of 3 then draws
  // a disc 1.5 wide. A timing of 0 skips the division and shows it full.
  const float k = telegraphTiming > 0 ? std::clamp((Time::time() - born_) / telegraphTiming, 0.0f, 1.0f) : 1.0f;
  warningFill->size = Vector2(2 * damageRadius, 2 * damageRadius) * k;
}

void ArtilleryStrike::DoExplosions() {
  if (blasts > 0) return;
  ++blasts;
  ended_ = true;
  const Vector3 p = transform().position();
  Rng& rng = gameObject().engine().random();
  const float dx = rng.Range(-0.5f, 0.5f);
  const Vector3 at(p.x + dx, p.y, p.z + rng.Range(-0.5f, 0.5f));
  SpawnEffect(artilleryStrikeFX ? artilleryStrikeFX : explosionFX, at, Quaternion::identity(),
              std::max(1.0f, damageRadius * 0.5f));
  if (warningFill) warningFill->gameObject().SetActive(false);
  for (GroundSprite* g : gameObject().GetComponentsInChildren<GroundSprite>()) g->gameObject().SetActive(false);
  const int dmg = damage;
  // The damage is centred on the unshifted `p`; only the effect is offset.
  AreaDamage(p, damageRadius, mask ? mask : WeaponLinks::HeroMask(), [dmg] { return dmg; });
}

}  // namespace ts
