#pragma once
// What the debris and hazard records (hazard_content.h) become in the engine: the wreck
// pieces of the tank death effect, the crew figure, the fire trap and the destructible
// wall. BuildBattleTemplates calls these; tests build single ones.
#include <array>
#include <memory>

#include "battle/core/hazard_content.h"
#include "platform/engine.h"

namespace ts {

struct Mesh;

/// Adds a burnt hull piece (kinematic) and a loose turret piece (dynamic) with their
/// TankScrapGenerator to the death effect template.
void AddWreckPieces(Engine& engine, GameObject& deathEffect, const WreckDef& def);
GameObject* BuildRagdollTemplate(Engine& engine, const RagdollDef& def);
GameObject* BuildFireTrapTemplate(Engine& engine, const FireTrapDef& def);
GameObject* BuildWallTemplate(Engine& engine, const DestroyableWallDef& def);
/// Registers the crew figure, the trap and the wall under their template names.
void BuildHazardTemplates(Engine& engine, const HazardsDef& def);

/// The wall's looks from intact (0) to nearly down (3), a brick wall of `size` centred
/// on the origin's x and z with its foot at y = 0.
std::array<std::shared_ptr<const Mesh>, 4> BrickWallMeshes(Vector3 size);

}  // namespace ts
