#pragma once
// Turns an arena description into scene objects: the ground, the obstacles and the border
// walls as static colliders (layer "Default", so they block sight and shots) with meshes
// to draw, the level pieces from their templates, and the arena's navigation mesh.
#include <cstdint>
#include <unordered_set>

#include "content/arena.h"
#include "platform/engine.h"
#include "platform/nav/navigation_system.h"

namespace ts {

/// The safety net under the arena's walls: a tank that was on free ground and whose centre
/// ends up inside an obstacle or the border (pushed through a face of their surface
/// colliders, teleported there) is put back on the nearest navmesh point, stopped, and
/// logged. A tank that never stood on free ground (one placed outside on purpose) is left
/// alone. Lives on the arena's root.
class ArenaGroundGuard : public Behaviour<ArenaGroundGuard> {
 public:
  Arena arena;
  /// Tanks put back so far.
  int putBack = 0;
  void FixedUpdate() override;

 private:
  static constexpr uint32_t kStepsPerCheck = 10;  // 0.2 s at 50 fixed steps a second
  std::unordered_set<uint64_t> onGround_;  // tanks seen on free ground
  uint32_t step_ = 0;
};

struct ArenaBuild {
  GameObject* root = nullptr;   // "Arena", parent of everything built
  NavLoadResult nav;            // the navmesh load (baked or from the cache)
  int missingPieces = 0;        // level pieces whose template is not registered
};

/// Builds into the scene that receives new objects (the one being loaded, inside a scene
/// step). Adds a NavigationSystem to the engine when it has none.
ArenaBuild BuildArenaScene(Engine& engine, const Arena& arena);

}  // namespace ts
