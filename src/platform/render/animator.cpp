/*
 * Each LateUpdate composes a position offset, an Euler offset and a scale factor, starting from
 * the held pose, and writes them on top of the rest pose that Start captured. One clip plays at a
 * time: SetTrigger selects it by name and rewinds its clock, and LateUpdate blends towards its
 * peak until it ends. Motions then add a bob and an accumulated spin scaled by the float
 * parameters. Composing from rest keeps offsets from piling up between frames.
 */
#include "platform/render/animator.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/mathf.h"

namespace ts {

Transform& Animator::Target() const { return target ? *target : transform(); }

void Animator::SetTrigger(const std::string& name) {
  for (const AnimatorClip& c : clips) {
    if (c.trigger != name) continue;
    current_ = name;
    clipTime_ = 0;
    return;
  }
}

void Animator::ResetTrigger(const std::string& name) {
  if (current_ == name) current_.clear();
}

bool Animator::IsPlaying(const std::string& trigger) const { return !current_.empty() && current_ == trigger; }

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::Start() {
  Transform& t = Target();
  restPosition_ = t.localPosition();
  restRotation_ = t.localRotation();
  restScale_ = t.localScale();
  hasRest_ = true;
}

void Animator::LateUpdate() {
  if (!hasRest_) Start();
  float dt = Time::deltaTime() * speed;
  Vector3 offset = held_[0], euler = held_[1], scale = held_[2];
  if (!current_.empty()) {
    const AnimatorClip* clip = nullptr;
    // There is no break, so among clips with the same trigger the last one plays.
    for (const AnimatorClip& c : clips)
      if (c.trigger == current_) clip = &c;
    if (clip) {
      clipTime_ += dt;
      // The floor keeps a zero duration from dividing by zero. Halfway through a clip t is 0.5, so
      // w is 1 for a returning clip and about 0.71 for a hold clip.
      float t = Mathf::Clamp01(clipTime_ / std::max(clip->duration, 1e-4f));
      // Hold clips ease to their peak; the others rise and fall back to rest.
      float w = clip->hold ? std::sin(t * Mathf::PI * 0.5f) : std::sin(t * Mathf::PI);
      offset = Vector3::LerpUnclamped(held_[0], clip->offset, w);
      euler = Vector3::LerpUnclamped(held_[1], clip->rotation, w);
      scale = Vector3::LerpUnclamped(held_[2], clip->scale, w);
      if (t >= 1) {
        // The peak becomes the base that later clips blend from.
        if (clip->hold) {
          held_[0] = clip->offset;
          held_[1] = clip->rotation;
          held_[2] = clip->scale;
        }
        current_.clear();
      }
    } else {
      current_.clear();
    }
  }
  motionTime_ += dt;
  for (const AnimatorMotion& m : motions) {
    float p = GetFloat(m.parameter);
    spin_ = spin_ + m.rotationPerSecond * (p * dt);
    if (m.bobFrequency > 0) offset = offset + m.bobOffset * std::sin(2 * Mathf::PI * m.bobFrequency * p * motionTime_);
  }
  for (float* a : {&spin_.x, &spin_.y, &spin_.z}) *a = Mathf::Repeat(*a, 360.0f);
  Transform& t = Target();
  t.SetLocalPosition(restPosition_ + offset);
  t.SetLocalRotation(restRotation_ * Quaternion::Euler(euler + spin_));
  t.SetLocalScale(Vector3::Scale(restScale_, scale));
}

}  // namespace ts
