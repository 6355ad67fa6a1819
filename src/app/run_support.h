#pragma once
// What the windowed and headless runs share: how long a run lasts and the --script player.
#include <cstdint>
#include <iosfwd>

#include "app/commands.h"

namespace ts {

class Engine;
class ScriptPlayer;

/// Frames a run lasts: --frames, else --seconds at 60 fps, else at least to a script's
/// last line (and no fewer than min(fallback, 600)), else `fallback`.
uint64_t RunFrameLimit(const GlobalOptions& opts, const ScriptPlayer* script, uint64_t fallback);

/// Loads --script into the engine. False (with the message written to `err`) when the
/// file is bad; `*player` is null when there is no script.
bool AddScriptPlayer(const GlobalOptions& opts, Engine& engine, ScriptPlayer** player, std::ostream& err);

}  // namespace ts
