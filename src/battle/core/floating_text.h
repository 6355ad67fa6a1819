#pragma once
// The life of a floating damage number: it pops in, rises, fades and removes itself.
#include "platform/engine.h"

namespace ts {

class FloatingText : public Behaviour<FloatingText> {
 public:
  float rise = 1.5f;       // units per second
  float lifetime = 0.9f;   // seconds
  float fadeAfter = 0.4f;  // seconds
  float popScale = 1.4f;
  float age = 0;

  void Start() override;
  void Update() override;

 private:
  Vector3 restScale_ = Vector3::one();
};

}  // namespace ts
