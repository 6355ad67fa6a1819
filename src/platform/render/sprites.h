#pragma once
// Names of the sprites the renderer draws procedurally. Besides the basic shapes
// ("circle", "ring", "rounded", "arrow", "marker") there are icon glyphs: silhouettes
// meant to be drawn in a light colour over a coloured badge, on the interface or as
// ground sprites.
#include <string>
#include <vector>

namespace ts {

/// The icon glyphs, in the renderer's order: "star", "heart", "cross", "shield", "bolt",
/// "crosshair", "chevrons", "magnet", "snowflake", "flame", "hourglass", "burst",
/// "drone", "dome".
const std::vector<std::string>& IconSpriteNames();
/// Every named sprite the renderer knows (basic shapes and icons).
const std::vector<std::string>& SpriteNames();

}  // namespace ts
