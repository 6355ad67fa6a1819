#include "battle/enemies/laser_beam.h"

#include <algorithm>

#include "platform/physics/physics.h"

namespace ts {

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
