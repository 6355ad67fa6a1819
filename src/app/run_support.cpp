#include "app/run_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "platform/engine.h"
#include "platform/ui/script_player.h"

namespace ts {

uint64_t RunFrameLimit(const GlobalOptions& opts, const ScriptPlayer* script, uint64_t fallback) {
  if (opts.frames) return static_cast<uint64_t>(*opts.frames);
  if (opts.seconds) return static_cast<uint64_t>(std::ceil(*opts.seconds * 60.0 - 1e-6));
  if (script) return std::max<uint64_t>(std::min<uint64_t>(fallback, 600), script->lastFrame());
  return fallback;
}

bool AddScriptPlayer(const GlobalOptions& opts, Engine& engine, ScriptPlayer** player, std::ostream& err) {
  *player = nullptr;
  if (!opts.script) return true;
  std::string error;
  std::unique_ptr<ScriptPlayer> script = ScriptPlayer::Load(*opts.script, &error);
  if (!script) {
    err << error << "\n";
    return false;
  }
  *player = &engine.AddSystem(std::move(script));
  return true;
}

}  // namespace ts
