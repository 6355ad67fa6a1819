#pragma once
// Physics layers: 32 named slots, a table of which layers touch which, and masks built
// from layer names. The game hands its authored table to the engine at start
// (InstallPhysics); the running engine's physics world holds it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ts {

inline constexpr int kLayerCount = 32;

struct PhysicsSettings {
  /// Layer names by index; an empty name is an unused slot.
  std::array<std::string, kLayerCount> layers;
  /// Bit j of collides[i]: layer i touches layer j (always symmetric).
  std::array<uint32_t, kLayerCount> collides;
  /// Units per second squared, Unity's default.
  float gravityY = -9.81f;

  /// Only "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4), "UI" (5);
  /// everything touches everything.
  static PhysicsSettings Builtin();
  /// Index of a named layer, -1 when no layer has that name (no log).
  int Find(std::string_view name) const;
};

/// Layer masks by name, resolved through the running engine's physics layers (the
/// built-in table when no engine is running).
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t v) : value(v) {}
  constexpr operator uint32_t() const { return value; }

  /// Union of the named layers. An unknown name logs an error and adds nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  /// -1 (with an error logged) for an unknown name.
  static int NameToLayer(std::string_view name);
  /// "" for an index outside 0..31 or an unused slot.
  static std::string LayerToName(int layer);
};

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

}  // namespace ts
