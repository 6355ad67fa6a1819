#pragma once
// Turns an arena description into scene objects: the ground, the obstacles and the border
// walls as static colliders (layer "Default", so they block sight and shots) with meshes
// to draw, the level pieces from their templates, and the arena's navigation mesh.
#include "content/arena.h"
#include "platform/engine.h"
#include "platform/nav/navigation_system.h"

namespace ts {

struct ArenaBuild {
  GameObject* root = nullptr;   // "Arena", parent of everything built
  NavLoadResult nav;            // the navmesh load (baked or from the cache)
  int missingPieces = 0;        // level pieces whose template is not registered
};

/// Builds into the scene that receives new objects (the one being loaded, inside a scene
/// step). Adds a NavigationSystem to the engine when it has none.
ArenaBuild BuildArenaScene(Engine& engine, const Arena& arena);

}  // namespace ts
