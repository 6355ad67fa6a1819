/*
 * Plays the demo scene without a window for a set number of frames or seconds, optionally fed by a
 * script, and prints one summary line with the world hash. Settings, seconds and script are
 * checked before the engine is created, so bad input stops the run before anything is simulated.
 * The exit code is 2 for bad arguments, 1 for content that does not load or script lines that
 * failed, and 0 otherwise.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/demo_run.h"
#include "app/demo_scene.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"
#include "platform/world_hash.h"

namespace ts {

int RunHeadless(const GlobalOptions& opts, std::ostream& out, std::ostream& err) {
  DemoSettings settings;
  try {
    settings = LoadDemoSettings(ContentDir());
  } catch (const ContentError& e) {
    err << "content error: " << e.what() << "\n";
    return 1;
  }
  // Written as a negated comparison so that NaN is refused too; a plain "less than 0" would let it
  // through.
  if (opts.seconds && !(*opts.seconds >= 0)) {
    err << "--seconds must be a number >= 0\n";
    return 2;
  }
  std::unique_ptr<ScriptPlayer> script;
  if (opts.script) {
    std::string error;
    script = ScriptPlayer::Load(*opts.script, &error);
    if (!script) {
      err << error << "\n";
      return 2;
    }
  }
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  ConfigureEngine(engine);
  InstallUi(engine);
  RegisterDemoScene(engine, settings);
  engine.scenes().LoadScene("Demo");
  constexpr float kFrame = 1.0f / 60.0f;
  // The engine takes ownership of the player, so from here on only the raw pointer is used, null
  // when there is no script.
  ScriptPlayer* player = script ? &engine.AddSystem(std::move(script)) : nullptr;
  // The 1e-6 absorbs rounding noise before ceil: a product of 6.0000001 stays 6 frames instead of
  // 7, while 0.51 s (30.6) still becomes 31.
  if (player) {
    // Whole frames until the script quits; without a limit, at least until its last line.
    uint64_t limit = opts.frames ? static_cast<uint64_t>(*opts.frames)
                     : opts.seconds ? static_cast<uint64_t>(std::ceil(*opts.seconds * 60.0 - 1e-6))
                                    : std::max<uint64_t>(600, player->lastFrame());
    while (engine.frameCount() < limit && !engine.display().quitRequested) engine.Tick(kFrame);
  } else if (opts.frames) {
    engine.RunFrames(*opts.frames, kFrame);
  } else {
    engine.RunSeconds(opts.seconds.value_or(10.0f), kFrame);
  }
  DemoSummary s = SummariseDemo(engine);
  out << "headless scene=Demo seed=" << opts.seed << " frames=" << s.frames << " seconds=" << std::fixed
      << std::setprecision(2) << s.gameSeconds << " objects=" << s.objects << " shots=" << s.shots
      << " hash=" << HashHex(s.hash) << "\n";
  return ScriptOutcome(player, engine, err);
}

// Lines left over after the last frame are only reported, and not at all if the run was told to
// quit; failed lines are what turn the exit code to 1.
int ScriptOutcome(const ScriptPlayer* player, Engine& engine, std::ostream& err) {
  if (!player) return 0;
  if (!player->done() && !engine.display().quitRequested)
    err << "script: " << player->remaining() << " line(s) after the last frame were not played\n";
  // Each failed line was logged as it ran.
  if (!player->errors().empty()) {
    err << "script: " << player->errors().size() << " line(s) failed\n";
    return 1;
  }
  return 0;
}

}  // namespace ts
