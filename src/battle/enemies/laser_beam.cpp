/*
 * Draws a straight beam every frame it is on and works out the direction that pitches it onto a
 * target. Switching on sets flags, unmutes the sound and starts the muzzle effect; LateUpdate then
 * shows the line, widens it and cuts it at the first hit, storing that hit as `heading`. Switching
 * off hides the line and uses the stored `heading` to lay out the after-effect.
 */
#include "battle/enemies/laser_beam.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace ts {

// Example: from (0, 2, 0) with forward (0, 0, 1) and an aim point of (3, 0, 4), the level reach is
// 5, so the result is (0, -2, 5) normalised: the yaw stays and the beam drops 2 over 5 units. A
// vertical `forward` has no yaw to keep and is returned as it is; a target straight above or below
// gives a level beam.
Vector3 BeamDirectionTo(Vector3 from, Vector3 forward, const Transform& target) {
  Vector3 aim = target.position();
  if (auto* box = target.gameObject().GetComponent<BoxCollider>()) aim = target.TransformPoint(box->center());
  Vector3 flat(forward.x, 0, forward.z);
  if (flat.sqrMagnitude() < 1e-10f) return forward;
  const float reach = Vector3(aim.x - from.x, 0, aim.z - from.z).magnitude();
  if (reach < 1e-3f) return flat.normalized();
  return (flat.normalized() * reach + Vector3(0, aim.y - from.y, 0)).normalized();
}

// LateUpdate overwrites the line's widths, so they must be read before it first runs; `maxWidth_`
// >= 0 marks that as done. Activation calls this too, in case the beam is switched on before
// Start.
void LaserBeam::ReadWidths() {
  if (maxWidth_ >= 0 || !line) return;
  maxWidth_ = line->startWidth;
  endFactor_ = line->startWidth > 0 ? line->endWidth / line->startWidth : 1;
}

void LaserBeam::Start() {
  ReadWidths();
  if (laserSound) laserSound->mute = !on_;
}

void LaserBeam::SetActive(bool on) {
  if (on) ActivateLaser();
  else DeactivateLaser();
}

void LaserBeam::ActivateLaser() {
  ReadWidths();
  if (laserSound) laserSound->mute = false;
  // A repeated call must not reset `shown_`, or the widening would begin again.
  if (on_) return;
  on_ = true;
  shown_ = false;
  if (laserMeltEmitter) laserMeltEmitter->Play();
}

void LaserBeam::DeactivateLaser() {
  if (!on_) return;
  on_ = false;
  shown_ = false;
  if (line) {
    line->SetEnabled(false);
    line->positions.clear();
  }
  if (laserMeltEmitter) laserMeltEmitter->Stop();
  if (laserHitEmitter) laserHitEmitter->Stop();
  if (laserHitEmitterGlow) laserHitEmitterGlow->Stop(true, true);
  if (laserAfterDeactivate) {
    // Half of `heading` is the midpoint between the muzzle and the last hit: for a hit 6 units
    // away the effect sits 3 units out with a z scale of 6.
    laserAfterDeactivate->transform().SetPosition(transform().position() + heading * 0.5f);
    Vector3 s = laserAfterDeactivate->transform().localScale();
    laserAfterDeactivate->transform().SetLocalScale({s.x, s.y, heading.magnitude()});
    laserAfterDeactivate->Play();
  }
  if (laserSound) laserSound->mute = true;
}

void LaserBeam::LateUpdate() {
  if (!on_ || !line) return;
  const float full = maxWidth_ > 0 ? maxWidth_ : 0.1f;
  if (!shown_) {
    // The beam shows from the frame after it is switched on, thin at first.
    shown_ = true;
    width_ = std::min(0.1f, full);
    line->SetEnabled(true);
  } else if (width_ < full) {
    // With a full width of 0.5, a `growTime` of 0.1 and frames of 0.02 s, each frame adds 0.1, so
    // the beam goes from 0.1 to 0.5 in four frames.
    width_ = growTime > 0 ? std::min(full, width_ + full / growTime * Time::deltaTime()) : full;
  }
  line->startWidth = width_;
  line->endWidth = width_ * endFactor_;
  Vector3 from = transform().position();
  Vector3 dir = transform().forward();
  float reach = length;
  RaycastHit hit;
  if (Physics::Raycast(from, dir, hit, length, stopMask, QueryTriggerInteraction::Ignore)) {
    reach = hit.distance;
    heading = hit.point - from;
    if (laserHitEmitter) {
      laserHitEmitter->transform().SetPosition(hit.point);
      if (laserHitEmitterGlow && !laserHitEmitterGlow->isEmitting()) laserHitEmitter->Play(false);
      if (laserHitEmitterGlow && !laserHitEmitterGlow->isPlaying()) laserHitEmitter->Play(true);
    }
  } else {
    if (laserHitEmitter) laserHitEmitter->Stop();
    if (laserHitEmitterGlow) laserHitEmitterGlow->Stop(true, true);
  }
  line->useWorldSpace = true;
  line->SetPositions({from, from + dir * reach});
}

}  // namespace ts
