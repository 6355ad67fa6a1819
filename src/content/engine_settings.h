#pragma once
// What the engine layer is told about the game at start: the physics layers, their
// collision matrix and gravity, and the tags objects may carry. All of it is authored in
// "physics.json" of the content folder; the engine never reads the file itself.
#include <filesystem>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "platform/physics/layers.h"
#include "platform/render/material.h"

namespace ts {

class Engine;

/// Reads "physics.json": {"layers": {"<index>": "<name>", ...} or [name, ...],
/// "doNotCollide": {"<layer>": ["<layer>", ...]}, "gravity": y, "tags": [...]}. A layer
/// that is not listed in "doNotCollide" touches every layer. Throws ContentError (file,
/// JSON path, expectation) on a malformed file, an unknown or duplicate layer name, or an
/// index outside 0..31.
PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& file, const std::string& displayName = "");
/// The "tags" list of the same file: unique, not empty, "Untagged" first. Throws ContentError.
std::vector<std::string> LoadTags(const std::filesystem::path& file, const std::string& displayName = "");

struct EngineSettings {
  PhysicsSettings physics;
  std::vector<std::string> tags;
};
/// Both of the above from "physics.json" in `contentDir`. Throws ContentError.
EngineSettings LoadEngineSettings(const std::filesystem::path& contentDir);
// Applying the settings (engine_setup.cpp; the reading above includes no engine header).

/// The game's material properties that drive the mesh shader: "_hp" (an int, health
/// points of a bar: one segment per 100 points) and the texture offset "_Alpha" (x
/// scrolls the stripes; y fades from -1 invisible to 0 fully shown).
std::vector<MaterialAlias> GameMaterialAliases();
/// Hands the settings to the engine: its tags, its physics world's layers and matrix,
/// and the game's material aliases.
void ApplyEngineSettings(Engine& engine, EngineSettings settings);
/// The app's start: loads and applies the authored settings. A broken or missing file
/// logs the error (naming file and JSON path) and leaves the built-in layers and tags;
/// false then.
bool ConfigureEngine(Engine& engine, const std::filesystem::path& contentDir = ContentDir());

}  // namespace ts
