#pragma once
// A straight beam drawn from its object along its forward: the sniper's aiming sight,
// the melee tank's burning ray and the laser drones' guns. While on, the beam stops at
// the first thing of `stopMask` in its way (up to `length`); it shows from the frame
// after it is switched on and widens to the line's authored width over `growTime`.
// The optional effects mark where it hits, glow along it once it goes off and melt at
// the muzzle; its looping sound is muted while it is off.
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/render/effects.h"

namespace ts {

/// The way from `from` to the body of `target` (the centre of its box collider, else its
/// root) that keeps the yaw of `forward`: only the pitch follows the target, so a beam
/// from an emitter above a low tank's roof comes down onto it instead of running on
/// level over it.
Vector3 BeamDirectionTo(Vector3 from, Vector3 forward, const Transform& target);

class LaserBeam : public Behaviour<LaserBeam> {
 public:
  float length = 20;        // beam length when nothing is hit (maxLaserLength)
  uint32_t stopMask = ~0u;  // what cuts the drawn beam short (laserHitLayer)
  float growTime = 0.1f;    // seconds to full width
  Ref<LineRenderer> line;
  Ref<ParticleSystem> laserHitEmitter, laserHitEmitterGlow, laserAfterDeactivate, laserMeltEmitter;
  Ref<AudioSource> laserSound;
  /// The last beam vector to a hit.
  Vector3 heading;

  void Start() override;
  void SetActive(bool on);
  void ActivateLaser();
  void DeactivateLaser();
  bool isOn() const { return on_; }
  /// The drawn width now (0 while hidden).
  float width() const { return shown_ ? width_ : 0; }
  void LateUpdate() override;

 private:
  bool on_ = false;
  bool shown_ = false;
  float width_ = 0;
  float maxWidth_ = -1;  // the line's authored width, read on the first use
  float endFactor_ = 1;  // its end width relative to its start width
  void ReadWidths();
};

}  // namespace ts
