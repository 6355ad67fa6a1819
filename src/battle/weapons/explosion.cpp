/*
 * Two kinds of sequence run side by side: one removes the object, and one per touched listener
 * reports the damage and later disables the collider.
 */
#include "battle/weapons/explosion.h"

namespace ts {

void Explosion::Start() {
  collider = gameObject().GetComponent<Collider>();
  StartSequence("Expire", Expire());
}

Sequence Explosion::Expire() {
  co_await Wait(delay);
  Destroy(&gameObject(), duration);
}

void Explosion::OnTriggerEnter(Collider& other) {
  if (other.isTrigger()) return;
  for (const auto& c : other.gameObject().components())
    if (dynamic_cast<ExplosionListener*>(c.get())) StartSequence(TellListener(Ref<Component>(c.get())));
}

Sequence Explosion::TellListener(Ref<Component> listener) {
  co_await Wait(delay);
  // The cast is repeated on what the Ref holds after the wait; null casts to null and is skipped.
  if (auto* l = dynamic_cast<ExplosionListener*>(listener.get())) l->ExplosionDamage(damage);
  co_await Wait(kColliderOffAfter);
  if (collider) collider->SetEnabled(false);
}

}  // namespace ts
