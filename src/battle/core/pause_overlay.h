#pragma once
// Shows its text while the battle is paused.
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class PauseOverlay : public Behaviour<PauseOverlay> {
 public:
  Ref<GameObject> shown;  // switched on while paused
  void Update() override;
};

}  // namespace ts
