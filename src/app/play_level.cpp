/*
 * Carries out the play command: options are parsed, content is loaded and checked, and the battle
 * is built into a fresh engine that runs in a window or headless. StartBattle fills a RunState
 * with the level, tank and hero it settled on, and Observe refreshes that state after every tick.
 * The result line is mostly printed from this state, so it stays complete when the hero is gone at
 * the end. Both kinds of run keep the same order: script player, recording, battle, replay saver,
 * pilot, frames, end of recording, result line.
 */
#include "app/play_level.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/recording.h"
#include "app/run_support.h"
#include "battle/bosses/boss_builders.h"
#include "battle/core/battle_builders.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/session/level_scene.h"
#include "battle/core/target_dummy.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/session/hero_templates.h"
#include "battle/skills/base_skill.h"
#include "battle/skills/button_skill.h"
#include "battle/skills/skill_builders.h"
#include "battle/pilot/pilot.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/waves/level_waves.h"
#include "battle/weapons/weapon_catalogue.h"
#include "battle/rewards/rewards_scene.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/audio/audio_system.h"
#include "platform/cli/cli_numbers.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"
#include "profile/profile_content.h"
#include "profile/profile_setup.h"
#include "screens/common/sound_settings.h"
#include "screens/common/menu_focus.h"
#include "screens/ingame/game_over_ui.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {

static std::string TankIds(const ProfileContent& c) {
  std::string ids;
  for (const TankInfo& t : c.catalogue.tanks) ids += (ids.empty() ? "" : ", ") + t.id;
  return ids;
}

bool LoadPlayContent(PlayContent& c, std::ostream& err) { return LoadGameContent(c, ContentDir(), err); }

// Reports the first bad value and stops. The tank level is not checked here, because its range
// depends on the tank, which may come from a profile that does not exist yet; StartBattle checks
// it.
int CheckArgs(const PlayOptions& p, const PlayContent& c, std::ostream& err) {
  const int count = static_cast<int>(c.profile.levels.size());
  if (p.level && (*p.level < 1 || *p.level > count)) {
    err << "--level " << *p.level << ": no such level; levels are 1 to " << count << "\n";
    return 2;
  }
  if (p.tank) {
    bool known = std::any_of(c.profile.catalogue.tanks.begin(), c.profile.catalogue.tanks.end(),
                             [&](const TankInfo& t) { return t.id == *p.tank; });
    if (!known) {
      err << "--tank " << *p.tank << ": no such tank; tanks are " << TankIds(c.profile) << "\n";
      return 2;
    }
  }
  if (p.dummies < 0 || p.dummies > 200) {
    err << "--dummies " << p.dummies << ": must be 0 to 200\n";
    return 2;
  }
  return 0;
}


// Battle level 5 of 10 with a top tank level of 20 gives 4 * 19 = 76 steps, 76 / 9 = 8, so tank
// level 9; battle level 10 gives 171 / 9 = 19, so exactly 20. A battle level outside the range
// counts as the nearest end.
int ExpectedTankLevel(int battleLevel, int levelCount, int maxLevel) {
  if (maxLevel <= 1) return 1;
  // Besides giving a single level the strongest tank, this keeps the division below from dividing
  // by zero.
  if (levelCount <= 1) return maxLevel;
  // Multiplied in 64 bits and divided last, so large counts do not overflow and the rounding down
  // happens once.
  const int64_t steps = static_cast<int64_t>(std::clamp(battleLevel, 1, levelCount) - 1) * (maxLevel - 1);
  return 1 + static_cast<int>(steps / (levelCount - 1));
}

std::optional<int> ResolveTankLevel(std::string_view text, std::string_view tank, int battleLevel, int levelCount,
                                    int maxLevel, std::string* error) {
  if (text == "auto") return ExpectedTankLevel(battleLevel, levelCount, maxLevel);
  // At least 1, so a tank whose maxLevel is 0 or less still has the valid range 1 to 1.
  const int top = std::max(1, maxLevel);
  // The parser gets no place for its own message, because the one below also names "auto" and the
  // tank.
  std::optional<int64_t> v = ParseIntegerArg("--tank-level", text, 1, top, nullptr);
  if (!v) {
    if (error)
      *error = "--tank-level: expected auto or a whole number from 1 to " + std::to_string(top) + " (the levels of " +
               std::string(tank) + "), found " + QuoteEscaped(text);
    return std::nullopt;
  }
  return static_cast<int>(*v);
}

// Builds the battle into the engine: profile, templates, level scenes, then the level
// loaded the way the game does (the loading scene active, the level added to it), so the
// battle session spawns the hero itself.
bool StartBattle(Engine& engine, const PlayContent& c, const PlayOptions& p, RunState& st, std::ostream& err) {
  ApplyEngineSettings(engine, c.engine);  // the authored layers, matrix and tags
  CreateProfileObjects(engine, c.profile);
  PlayerManager* profile = PlayerManager::instance;
  // CreateProfileObjects is expected to have set the instance; everything below reads or changes
  // the profile through it.
  if (!profile) {
    err << "the profile could not be created\n";
    return false;
  }
  const int count = static_cast<int>(c.profile.levels.size());
  // An explicit level was already checked by CheckArgs; the profile's own may lie outside the
  // levels of this content and is pulled to the nearest one. The clamp needs at least one level to
  // exist.
  st.level = p.level ? *p.level : std::clamp(profile->GetCurrentLevel(), 1, count);
  std::string tank = p.tank.value_or(profile->garage.selectedPlayTankId.value_or(""));
  // A saved choice that is missing from the catalogue, or no choice at all, falls back to the
  // first tank. With an empty catalogue the id is kept as it is.
  if (!c.profile.catalogue.tanks.empty() &&
      std::none_of(c.profile.catalogue.tanks.begin(), c.profile.catalogue.tanks.end(),
                   [&](const TankInfo& t) { return t.id == tank; }))
    tank = c.profile.catalogue.tanks.front().id;
  st.tank = tank;
  // In memory only: a run of `play` never changes the player's saved choice. The level
  // played is the current level, as the battle button plays it: the wave spawner scales
  // by its multipliers and the result screens record it.
  profile->garage.selectedPlayTankId = tank;
  profile->gameProgress.currentLevel = st.level;
  profile->GetLevelInfo(st.level);
  // In memory only as well: the garage entry the hero's health and power are read from.
  TankSavedData* saved = profile->GetTankData(tank);
  // Has to happen before the scenes load, since the hero is spawned during the load and takes its
  // numbers from this entry.
  if (p.tankLevel) {
    const TankInfo* info = profile->Catalogue() ? profile->Catalogue()->GetTankInfo(tank) : nullptr;
    std::string error;
    std::optional<int> level =
        info && saved ? ResolveTankLevel(*p.tankLevel, tank, st.level, count, info->maxLevel, &error) : std::nullopt;
    // An empty error means ResolveTankLevel was never asked, because the tank has no catalogue
    // info or no garage entry; a refused text has always filled it.
    if (!level) {
      err << (error.empty() ? "--tank-level: tank " + tank + " has no garage entry" : error) << "\n";
      st.failCode = 2;
      return false;
    }
    saved->level = *level;
  }
  st.tankLevel = saved ? std::max(1, saved->level) : 1;

  // Every command that builds a battle this way is a development run: the game-over
  // screen may offer the battle's chests for a (granted) video.
  GameOverUI::developmentRun = true;
  // Templates, boss kinds and scenes are all registered before the first LoadScene below, because
  // loading the level already spawns the hero.
  BuildBattleTemplates(engine, c.levels.battle);
  try {
    LoadWeaponTemplates(engine, ContentDir());
    LoadSkillTemplates(engine, ContentDir());
  } catch (const ContentError& e) {
    err << "content error: " << e.what() << "\n";
    return false;
  }
  BuildHeroTemplates(engine, c.heroes);
  RegisterBossKinds();
  BuildEnemyTemplates(engine, c.waves.enemies);
  RegisterGameScenes(engine, c);
  CreateSoundAndSettings(engine);
  if (p.menuFocus) CreateMenuFocus(engine);

  // The game's order of loads without the fades: the loading scene active, the level
  // added to it (the battle session makes it active and spawns the hero), the in-battle
  // menu beside it; then the loading scene goes before its sequence starts.
  const std::string& sceneName = c.profile.levels[static_cast<size_t>(st.level - 1)].nameScene;
  BeginBattle(engine);
  engine.scenes().LoadScene("Loading");
  engine.scenes().LoadScene(sceneName, LoadSceneMode::Additive);
  engine.scenes().LoadScene("InGameMenu", LoadSceneMode::Additive);
  engine.scenes().UnloadSceneAsync("Loading");
  GameManager* gm = GameManager::instance;
  // The hero is the proof that the level's session really started; without one the run fails here
  // instead of playing an empty scene.
  if (!gm || !gm->hero) {
    err << "level " << st.level << " (" << sceneName << ") did not spawn a hero\n";
    return false;
  }
  st.hero = BattleHero();
  // Dummies come after the level load because placing them takes the hero's position. Their health
  // is summed at the start so that the result line can show how much of it was shot away.
  if (p.dummies > 0) {
    GameObject* tmpl = BuildDummyTemplate(engine, c.levels.battle.dummy);
    for (TargetDummy* d : SpawnDummies(engine, *tmpl, c.levels.battle.dummy, p.dummies, gm->hero->transform().position())) {
      st.dummies.emplace_back(d);
      st.dummyHealthStart += d->currentHealth;
    }
  }
  return true;
}

void Observe(RunState& st) {
  // A missing hero does not clear the reference; only a different, living one replaces it, which
  // is how a restarted battle is picked up.
  if (HeroTank* hero = BattleHero(); hero && hero != st.hero.get()) st.hero = hero;
  // Noted before the early return below, so an outcome is not lost in a frame where the hero is
  // already gone. None never overwrites an earlier outcome.
  if (BattleOutcome o = CurrentOutcome(); o != BattleOutcome::None) st.lastOutcome = o;
  if (!st.hero) return;
  st.lastHeroPosition = st.hero->transform().position();
  st.lastHeroHealth = st.hero->currentHealth;
  st.lastShots = st.hero->shotsFired;
  if (st.hero->heroParams) st.lastHeroEnergy = st.hero->heroParams->currentEnergy;
}

void InstallBattlePilot(Engine& engine, const PlayContent& c, const PlayOptions& p, uint64_t seed) {
  InstallPilot(engine, p.pilot, seed);
  if (p.pilot == PilotKind::Bot) InstallRewardsBot(engine, c.rewards);
}

namespace {

// The battle's end, seen `afterSeconds` of game time ago.
bool BattleEnded(float afterSeconds) {
  // An outcome noted at 40 s with afterSeconds 2 makes this true from 42 s of game time on.
  return CurrentOutcome() != BattleOutcome::None && Time::time() >= CurrentOutcomeTime() + afterSeconds;
}

const char* OutcomeName(BattleOutcome o) {
  switch (o) {
    case BattleOutcome::Win: return "win";
    case BattleOutcome::Lose: return "lose";
    default: return "none";
  }
}

// Takes the level and tank from the run state, not from the options, so a recording names what was
// really played even when both were left to the profile. Call it only after StartBattle has filled
// the state.
RecordingHeader RunHeader(const GlobalOptions& opts, const PlayOptions& p, const RunState& st) {
  return {.command = "play", .level = st.level, .tank = st.tank, .seed = static_cast<unsigned>(opts.seed),
          .pilot = PilotName(p.pilot)};
}

// The hero's numbers are those of the last Observe, while the dummies, the enemy count and
// hero_alive are read now. A dummy already marked for destruction no longer counts.
void PrintResult(std::ostream& out, const Engine& engine, const RunState& st) {
  int dummiesAlive = 0, dummyHealth = 0;
  for (const auto& d : st.dummies)
    if (d && !engine.IsDestroyPending(*d)) {
      ++dummiesAlive;
      dummyHealth += std::max(0, d->currentHealth);
    }
  // Living dummies are added to the game manager's enemies: 5 enemies and 3 dummies print
  // enemies=8 dummies=3.
  int enemies = (GameManager::instance ? static_cast<int>(GameManager::instance->enemies.size()) : 0) + dummiesAlive;
  (void)engine;
  // A stream of its own, so the fixed two-decimal format does not stay set on the caller's stream.
  std::ostringstream s;
  s << std::fixed << std::setprecision(2);
  s << "RESULT play level=" << st.level << " tank=" << st.tank << " frames=" << engine.frameCount()
    << " hero_x=" << st.lastHeroPosition.x << " hero_z=" << st.lastHeroPosition.z
    << " hero_health=" << std::max(0, st.lastHeroHealth) << " hero_energy=" << st.lastHeroEnergy
    << " shots=" << st.lastShots << " enemies=" << enemies << " dummies=" << dummiesAlive
    << " dummy_health=" << dummyHealth << " dummy_health_start=" << st.dummyHealthStart
    << " hero_alive=" << (GameManager::isHeroAlive ? 1 : 0) << " outcome=" << OutcomeName(st.lastOutcome) << RewardsResultKeys() << " skills=" << HeroSkillActivations() << "\n";
  out << s.str();
}

int RunHeadlessLevel(const GlobalOptions& opts, const PlayContent& c, const PlayOptions& p, std::ostream& out,
                     std::ostream& err) {
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  AttachHeadless(engine);
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) return 2;
  RecordingSession recording;
  // Started before StartBattle, so the noted profile is read before the run sets its level, tank
  // and tank level. The final true asks for an in-memory recording even without --record, which is
  // what lets the saver below write a replay.
  if (!BeginRecording(engine, opts, 1.0f / 60.0f, recording, err, true)) return 2;
  RunState st;
  if (!StartBattle(engine, c, p, st, err)) return 1;
  // Needs the level and tank StartBattle chose. Being declared after the engine and the recording,
  // it is destroyed first and never outlives what it refers to.
  RunReplaySaver saver(engine, recording, RunHeader(opts, p, st));
  InstallBattlePilot(engine, c, p, opts.seed);
  const uint64_t limit = RunFrameLimit(opts, player, 600);
  // Without a script the run ends soon after the battle; a script may go on to press
  // the result screen's buttons.
  while (engine.frameCount() < limit && !engine.display().quitRequested && !(player == nullptr && BattleEnded(2))) {
    engine.Tick(1.0f / 60.0f);
    Observe(st);
  }
  // A recording that cannot be written ends the run with 1 and without a result line.
  if (!EndRecording(engine, recording, RunHeader(opts, p, st), err))
    return 1;
  PrintResult(out, engine, st);
  return WithProfileSaved(ScriptOutcome(player, engine, err), err);
}

// 0: ran; -1: no window could be opened (`why` says why), nothing was run.
int RunWindowedLevel(const GlobalOptions& opts, const PlayContent& c, const PlayOptions& p, std::ostream& out,
                     std::ostream& err, std::string* why) {
  // Declared before the engine so that it is destroyed after it; the engine is attached to this
  // window until the end.
  GameWindow gw;
  if (!gw.Open(p.window, ContentDir(), why)) return -1;
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  UiSystems ui = AttachWindow(engine, gw, p.sound);
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) return 2;
  RecordingSession recording;
  if (!BeginRecording(engine, opts, 1.0f / 60.0f, recording, err, true)) return 2;
  RunState st;
  if (!StartBattle(engine, c, p, st, err)) return 1;
  RunReplaySaver saver(engine, recording, RunHeader(opts, p, st));
  InstallBattlePilot(engine, c, p, opts.seed);
  // The player leaves through the result screens (or closes the window). The frames are
  // the wall clock's, a script's too.
  RunWindowFrames(engine, *gw.window, ui.input,
                  {.limit = RunFrameLimit(opts, player, UINT64_MAX),
                   .paceToTargetRate = false,
                   .afterTick = [&st] { Observe(st); }});
  if (!EndRecording(engine, recording, RunHeader(opts, p, st), err))
    return 1;
  PrintResult(out, engine, st);
  return WithProfileSaved(ScriptOutcome(player, engine, err), err);
}

}  // namespace

// The parser writes into these values long after this function has returned, so they live in
// shared pointers that travel with every copy of the PlayCommand. Level, tank and pilot go to
// plain values first, because RunPlayCommand must tell "not given" from any value.
PlayCommand AddPlayCommand(CLI::App& app) {
  PlayCommand c;
  c.options = std::make_shared<PlayOptions>();
  c.levelValue = std::make_shared<int>(0);
  c.tankValue = std::make_shared<std::string>();
  c.pilotValue = std::make_shared<std::string>();
  c.cmd = app.add_subcommand("play", "straight into a level: play --level N [--tank ID] [--dummies K]");
  // The parser's range is wider than the real one on purpose of the later check: --level 0 gets
  // through here and CheckArgs refuses it with the number of levels that exist. The dummies below
  // work the same way.
  c.level = AddIntegerOption(*c.cmd, "--level", *c.levelValue, 0, 100000, "level number, from 1 (default: the profile's current level)");
  c.tank = AddTextOption(*c.cmd, "--tank", *c.tankValue, "tank id of tanks.json (default: the profile's selected tank)");
  AddIntegerOption(*c.cmd, "--dummies", c.options->dummies, -1000000, 1000000, "practice targets on random points of the arena, 0 to 200");
  AddIntegerOption(*c.cmd, "--width", c.options->window.width, 320, 8192, "window width in points");
  AddIntegerOption(*c.cmd, "--height", c.options->window.height, 240, 8192, "window height in points");
  c.pilot = c.cmd->add_option("--pilot", *c.pilotValue, "who drives the hero: keyboard (default), idle or bot");
  c.cmd->add_flag("--fullscreen", c.options->window.fullscreen, "start fullscreen");
  // The leading "!" makes the flag store false, so giving --no-vsync switches vsync off;
  // --no-sound works alike.
  c.cmd->add_flag("!--no-vsync", c.options->window.vsync, "do not wait for the display's refresh");
  c.cmd->add_flag("!--no-sound", c.options->sound, "no audio");
  // Lets options this subcommand does not know, such as the global ones, be matched by the parent
  // when they stand after "play".
  c.cmd->fallthrough();
  return c;
}

int RunPlayCommand(const PlayCommand& c, const GlobalOptions& opts) {
  PlayOptions p = *c.options;
  // count() is how often the option appeared. Without this test the placeholder 0 would be taken
  // for a requested level and the profile's current one never used.
  if (c.level->count()) p.level = *c.levelValue;
  if (c.tank->count()) p.tank = *c.tankValue;
  if (c.pilot->count()) {
    std::optional<PilotKind> pilot = ParsePilot(*c.pilotValue);
    if (!pilot) {
      std::cerr << "--pilot " << *c.pilotValue << ": no such pilot; pilots are keyboard, idle and bot\n";
      return 2;
    }
    p.pilot = *pilot;
  }
  return RunPlayLevel(opts, p, std::cout, std::cerr);
}

// Arguments and content are settled before any window or engine exists. Bad arguments return 2 and
// bad content returns 1.
int RunPlayLevel(const GlobalOptions& opts, const PlayOptions& p, std::ostream& out, std::ostream& err) {
  // The negated form refuses NaN as well as negative numbers.
  if (opts.seconds && !(*opts.seconds >= 0)) {
    err << "--seconds must be a number >= 0\n";
    return 2;
  }
  PlayContent content;
  if (!LoadPlayContent(content, err)) return 1;
  if (int code = CheckArgs(p, content, err)) return code;
  if (!opts.headless) {
    std::string why;
    int code = RunWindowedLevel(opts, content, p, out, err, &why);
    // Only -1 falls through to the headless run; any other code means the windowed run got past
    // opening its window, so its result stands and the level is not played twice.
    if (code >= 0) return code;
    out << "cannot open a window (" << why << "); playing headless instead\n";
  }
  return RunHeadlessLevel(opts, content, p, out, err);
}

}  // namespace ts
