#pragma once
// The rule of the long-lived managers: the first copy becomes the static `instance` and
// survives scene loads; any later copy (a scene loaded again brings one) disables itself
// at once, so it never starts, and is destroyed at the end of the frame.
#include "platform/component.h"
#include "platform/engine.h"

namespace ts {

/// Call from Awake. True when `self` is (now) the instance.
template <class Slot, class T>
bool ClaimPersistentInstance(Slot& instance, T& self) {
  if (instance && instance != &self) {
    self.SetEnabled(false);
    self.gameObject().engine().Destroy(&self.gameObject());
    return false;
  }
  instance = &self;
  self.gameObject().engine().DontDestroyOnLoad(&self.gameObject());
  return true;
}

/// Call from OnDestroy.
template <class Slot, class T>
void ReleaseInstance(Slot& instance, const T& self) {
  if (instance == &self) instance = nullptr;
}

}  // namespace ts
