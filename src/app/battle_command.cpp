/*
 * Runs one battle headless and prints a single RESULT line of figures. The command line is split
 * in two: the options are registered first, and after parsing their values are folded into a
 * BattleOptions for RunBattle, which can also be called directly with its own streams. Arguments
 * and content are checked before the engine exists; then the battle is set up, ticked at a fixed
 * step until it is decided, and summarised. Rejected options return 2, content or recording
 * failures 1.
 */
#include "app/battle_command.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "platform/cli/cli_numbers.h"
#include "app/play_level.h"
#include "app/recording.h"
#include "app/run_support.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "battle/pilot/pilot.h"
#include "battle/rewards/rewards_scene.h"
#include "battle/skills/base_skill.h"
#include "battle/waves/super_wave_spawner.h"
#include "platform/audio/audio_system.h"
#include "platform/files.h"
#include "platform/render/render_system.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"
#include "platform/world_hash.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {

// The parser keeps references to the option values and writes them later, during parsing. They
// live behind shared pointers so that returning the struct by value does not move them.
BattleCommand AddBattleCommand(CLI::App& app) {
  BattleCommand c;
  c.options = std::make_shared<BattleOptions>();
  c.levelValue = std::make_shared<int>(0);
  c.tankValue = std::make_shared<std::string>();
  c.tankLevelValue = std::make_shared<std::string>();
  c.cmd = app.add_subcommand("battle",
                             "one whole battle headless: battle --level N [--tank ID] [--tank-level N|auto] [--pilot bot|idle]");
  AddIntegerOption(*c.cmd, "--level", *c.levelValue, 0, 100000, "level number, from 1")->required();
  AddTextOption(*c.cmd, "--tank", *c.tankValue, "tank id of tanks.json (default: the profile's selected tank)");
  // The option itself is kept because its count tells whether the flag was given at all.
  c.tankLevel = c.cmd->add_option("--tank-level", *c.tankLevelValue,
                                  "the hero tank's garage level, 1 to its maxLevel, or auto: the level a player is "
                                  "expected to have by this battle level (default: the garage's, 1 for a new profile)");
  c.cmd->add_option("--pilot", c.options->pilot, "who drives the hero: bot (default) or idle");
  AddRealOption(*c.cmd, "--max-seconds", c.options->maxSeconds, 0, kMaxSeconds, "time limit in game seconds (default 900)");
  AddIntegerOption(*c.cmd, "--fps", c.options->fps, 10, 1000, "frames per game second of the simulated clock (default 60)");
  // Lets options the subcommand does not know reach the parent app, so global ones may follow
  // "battle".
  c.cmd->fallthrough();
  return c;
}

int RunBattleCommand(const BattleCommand& c, const GlobalOptions& opts) {
  // Works on a copy, leaving the parsed options as they were. Tank and tank level are set only
  // when given, so that RunBattle can tell "use the profile's" from a real value.
  BattleOptions b = *c.options;
  b.level = *c.levelValue;
  if (!c.tankValue->empty()) b.tank = *c.tankValue;
  if (c.tankLevel->count()) b.tankLevel = *c.tankLevelValue;
  return RunBattle(opts, b, std::cout, std::cerr);
}

int RunBattle(const GlobalOptions& opts, const BattleOptions& b, std::ostream& out, std::ostream& err) {
  std::optional<PilotKind> pilot = ParsePilot(b.pilot);
  // The keyboard is a valid pilot name elsewhere, but has nobody to press the keys here.
  if (!pilot || *pilot == PilotKind::Keyboard) {
    err << "--pilot " << b.pilot << ": no such pilot for a headless battle; pilots are bot and idle\n";
    return 2;
  }
  // Written as a negation so that NaN is refused along with zero and negative limits; infinity
  // needs the second test.
  if (!(b.maxSeconds > 0) || !std::isfinite(b.maxSeconds)) {
    err << "--max-seconds must be a number above 0\n";
    return 2;
  }
  if (b.tankLevel && opts.record) {
    // A replay starts from the saved garage, which would not have this level.
    err << "--record cannot be used with --tank-level: a recording replays with the garage's own tank level\n";
    return 2;
  }
  PlayOptions p;
  p.level = b.level;
  p.tankLevel = b.tankLevel;
  p.tank = b.tank;
  p.pilot = *pilot;
  p.sound = false;
  p.menuFocus = false;
  PlayContent content;
  if (!LoadPlayContent(content, err)) return 1;
  if (int code = CheckArgs(p, content, err)) return code;

  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir), .cacheDir = b.cacheDir});
  AttachHeadless(engine);
  ScriptPlayer* script = nullptr;
  if (!AddScriptPlayer(opts, engine, &script, err)) return 2;
  // A fresh battle, as the main menu's battle button starts one.
  BeginBattle(engine);
  // The same step drives the ticks and goes into the recording. A direct caller must give a
  // nonzero fps.
  const float frameStep = 1.0f / static_cast<float>(b.fps);
  RecordingSession recording;
  if (!BeginRecording(engine, opts, frameStep, recording, err)) return 2;
  RunState st;
  if (!StartBattle(engine, content, p, st, err)) return st.failCode;
  InstallBattlePilot(engine, content, p, opts.seed);

  const auto wallStart = std::chrono::steady_clock::now();
  // Taken after setup, so the limit covers only the battle: 900 s at 60 fps is about 54,000 ticks.
  const float start = engine.time();
  const char* outcome = "timeout";
  while (!engine.display().quitRequested) {
    engine.Tick(frameStep);
    Observe(st);
    // The outcome is tested before the time limit, so a battle decided on the last allowed frame
    // counts as won or lost. A quit request leaves "timeout" standing.
    if (BattleOutcome o = CurrentOutcome(); o != BattleOutcome::None) {
      outcome = o == BattleOutcome::Win ? "win" : "lose";
      break;
    }
    if (engine.time() - start >= b.maxSeconds) break;
  }
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  const float gameSeconds = engine.time() - start;
  SuperWaveSpawner* spawner = SuperWaveSpawner::instance;
  const int total = spawner ? static_cast<int>(spawner->waves.size()) : 0;
  const int reached = spawner ? spawner->wavesStarted : 0;
  GameManager* gm = GameManager::instance;
  // The hook sees the finished battle while the engine is still alive. It runs before the world
  // hash is taken, so anything it changes in the world shows up in the hash.
  if (b.atEnd) b.atEnd(engine);

  // Built now but printed only after the recording has ended well, so a failed recording gives no
  // RESULT line.
  std::ostringstream s;
  s << std::fixed << std::setprecision(2);
  // The precision changes along the line: two decimals for game seconds, none for wall time, one
  // after that. As an example, 120 game seconds in 4000 ms give realtime_x=30.0. Health below zero
  // is shown as 0, as is a missing hero.
  s << "RESULT battle outcome=" << outcome << " level=" << st.level << " tank=" << st.tank << " seed=" << opts.seed
    << " pilot=" << PilotName(p.pilot) << " game_seconds=" << gameSeconds << " wall_ms=" << std::setprecision(0) << wallMs
    << std::setprecision(1) << " realtime_x=" << (wallMs > 0 ? gameSeconds * 1000.0 / wallMs : 0.0)
    << " waves=" << reached << "/" << total << " kills=" << BattleKills()
    << " damage=" << (gm ? gm->damageGiven : 0) << " hero_health=" << (st.hero ? std::max(0, st.hero->currentHealth) : 0)
    << " hash=" << HashHex(WorldHash(engine)) << RewardsResultKeys() << " skills=" << HeroSkillActivations()
    << " tank_level=" << st.tankLevel << SkillUsesResultKey() << "\n";
  if (!EndRecording(engine, recording,
                    {.command = "battle", .level = st.level, .tank = st.tank, .seed = opts.seed, .pilot = PilotName(p.pilot),
                     .frameStep = frameStep},
                    err))
    return 1;
  out << s.str();
  // The exit code comes from the script and the profile save; losing or timing out is not passed
  // on as a failure.
  return WithProfileSaved(ScriptOutcome(script, engine, err), err);
}

}  // namespace ts
