/*
 * Resolves physics layer names to slots and bit masks. The mask functions read the table of the
 * current physics world, or a built-in table when there is none, so the same name can resolve
 * differently once a world exists. Both name lookups share one linear search that reports a miss
 * as -1 without logging; its callers log the error.
 */
#include "platform/physics/layers.h"

#include <string>

#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {

PhysicsSettings PhysicsSettings::Builtin() {
  PhysicsSettings s;
  s.layers[0] = "Default";
  s.layers[1] = "TransparentFX";
  s.layers[2] = "Ignore Raycast";
  s.layers[4] = "Water";
  s.layers[5] = "UI";
  s.collides.fill(kAllLayers);
  return s;
}

int PhysicsSettings::Find(std::string_view name) const {
  // Unused slots hold empty names, so an empty query would otherwise match one of them, slot 3 in
  // the built-in table.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers[static_cast<size_t>(i)] == name) return i;
  return -1;
}

namespace {
const PhysicsSettings& CurrentSettings() {
  static const PhysicsSettings builtin = PhysicsSettings::Builtin();
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->settings() : builtin;
}
}  // namespace

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  const PhysicsSettings& s = CurrentSettings();
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int i = s.Find(n);
    if (i < 0) {
      Log::Error("LayerMask.GetMask: unknown layer \"" + std::string(n) + "\" (not among the physics layers); ignored");
      continue;
    }
    // Slots 0 and 4 together give binary 10001, which is 17.
    mask |= 1u << i;
  }
  return LayerMask(mask);
}

int LayerMask::NameToLayer(std::string_view name) {
  int i = CurrentSettings().Find(name);
  if (i < 0) Log::Error("LayerMask.NameToLayer: unknown layer \"" + std::string(name) + "\" (not among the physics layers)");
  return i;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return "";
  return CurrentSettings().layers[static_cast<size_t>(layer)];
}

}  // namespace ts
