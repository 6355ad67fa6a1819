#pragma once
// Removes its object `time` seconds after its first frame.
#include "platform/engine.h"

namespace ts {

class AutoDestroy : public Behaviour<AutoDestroy> {
 public:
  float time = 3;
  void Start() override { Destroy(&gameObject(), time); }
};

}  // namespace ts
