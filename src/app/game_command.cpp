/*
 * Plays the whole game in a window or headless, by a person, a bot or a script, and records the
 * run. RunGame loads the content, tries a window when a display is named, and goes headless when
 * none can be opened. Both ways then share one order: engine, script player, recording, game and
 * pilot, frames, end of recording, result. The recording has to begin before the game starts, or
 * the first frames would be lost to a replay.
 */
#include "app/game_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/recording.h"
#include "app/run_support.h"
#include "content/json_reader.h"
#include "platform/audio/audio_system.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"
#include "platform/world_hash.h"
#include "profile/player_manager.h"
#include "screens/flow/game_scenes.h"
#include "screens/flow/loop_bot.h"
#include "screens/menu/garage.h"

namespace ts {

// "keyboard" is refused here because a person playing is expressed by leaving the pilot unset.
std::optional<PilotKind> ParseGamePilot(const std::string& name, std::ostream& err) {
  if (name == "bot") return PilotKind::Bot;
  if (name == "idle") return PilotKind::Idle;
  err << "--pilot " << name << ": no such pilot for the game; pilots are bot and idle (without --pilot you play)\n";
  return std::nullopt;
}

std::string GameResultLine(Engine& engine) {
  // Either instance may be null, the bot for one when a person plays. Its fields are then printed
  // as 0, so the line keeps the same keys for whoever parses it.
  LoopBot* bot = LoopBot::instance;
  PlayerManager* pm = PlayerManager::instance;
  std::ostringstream s;
  s << "RESULT game frames=" << engine.frameCount() << " levels_won=" << (bot ? bot->levelsWon : 0)
    << " levels_lost=" << (bot ? bot->levelsLost : 0) << " gold=" << (pm ? pm->inventory.gold : 0)
    << " gems=" << (pm ? pm->inventory.gems : 0) << " chests_opened=" << (bot ? bot->chestsOpened : 0)
    << " current_level=" << (pm ? pm->GetCurrentLevel() : 0) << " hash=" << HashHex(WorldHash(engine));
  // A tank at level 0 is listed but not owned. Levels 3, 0 and 1 give tanks_owned=2 and
  // best_tank_level=3.
  int owned = 0, best = 0;
  if (pm && pm->garage.tanks)
    for (const auto& t : *pm->garage.tanks)
      if (t && t->level > 0) {
        ++owned;
        best = std::max(best, t->level);
      }
  s << " upgrades=" << Garage::upgradesMade.get() << " tanks_owned=" << owned << " best_tank_level=" << best
    << " purchases=" << (pm ? pm->purchases.credited.size() : 0u);
  return s.str();
}

namespace {

// The step of a headless run without a script, and the frame step handed to the recording.
constexpr float kFrame = 1.0f / 60.0f;

void StartLoop(Engine& engine, const GameContent& content, const GameOptions& game, unsigned seed) {
  StartGame(engine, content);
  if (game.pilot) InstallLoopBot(engine, *game.pilot, seed, content.rewards);
}

// The recording of a run of the game: the header names the level and tank the profile
// starts from (a replay checks them against its content) and the pilot, "keyboard" for
// the person.
RecordingHeader GameHeader(const GameContent& content, const RecordingSession& session, const GameOptions& game,
                           unsigned seed) {
  RecordingHeader h;
  h.command = "game";
  h.seed = seed;
  h.pilot = PilotName(game.pilot.value_or(PilotKind::Keyboard));
  // Stands when the profile names no tank. "none" keeps the header's tank from being empty when
  // the catalogue has no entries.
  h.tank = content.profile.catalogue.tanks.empty() ? "none" : content.profile.catalogue.tanks.front().id;
  // Both a parse error and a value of the wrong type throw and end up in the catch; whatever was
  // set before the throw is kept.
  try {
    nlohmann::json j = nlohmann::json::parse(session.profileJson);
    if (j.contains("progress") && j["progress"].is_object()) h.level = std::max(1, j["progress"].value("currentLevel", 1));
    if (j.contains("garage") && j["garage"].is_object() && j["garage"].value("selectedPlayTankId", nlohmann::json()).is_string())
      h.tank = j["garage"]["selectedPlayTankId"].get<std::string>();
  } catch (const nlohmann::json::exception&) {
    // A profile that cannot be read starts as a new player's: the defaults stand.
  }
  // Keeps the level within the content: a profile at level 12 with 10 levels gives 10, and with no
  // levels at all it gives 1.
  h.level = std::min(h.level, std::max(1, static_cast<int>(content.profile.levels.size())));
  return h;
}

// --record and the in-battle menu's "save replay": the whole run from the splash on.
struct GameRecording {
  RecordingSession session;
  std::unique_ptr<RunReplaySaver> saver;
  RecordingHeader header;
  bool Begin(Engine& engine, const GlobalOptions& opts, const GameContent& content, const GameOptions& game,
             std::ostream& err) {
    // This comes first because it fills session.profileJson, which GameHeader reads for the level
    // and tank.
    if (!BeginRecording(engine, opts, kFrame, session, err, /*inMemory=*/true)) return false;
    header = GameHeader(content, session, game, opts.seed);
    saver = std::make_unique<RunReplaySaver>(engine, session, header);
    return true;
  }
  bool End(Engine& engine, std::ostream& err) { return EndRecording(engine, session, header, err); }
};

int RunHeadlessGame(const GlobalOptions& opts, const GameContent& content, const GameOptions& game,
                    std::ostream& out, std::ostream& err) {
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  AttachHeadless(engine);
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) return 2;
  GameRecording recording;
  if (!recording.Begin(engine, opts, content, game, err)) return 2;
  StartLoop(engine, content, game, opts.seed);
  // 600 frames are ten seconds at kFrame, so a headless run has an end even though nobody can
  // close it; the windowed run passes UINT64_MAX in its place.
  const uint64_t limit = RunFrameLimit(opts, player, 600);
  while (engine.frameCount() < limit && !engine.display().quitRequested)
    engine.Tick(player ? ScriptStep(engine, *player) : kFrame);
  // The recording is closed before the result is printed, so a failure here returns 1 with no
  // RESULT line.
  if (!recording.End(engine, err)) return 1;
  out << GameResultLine(engine) << "\n";
  return WithProfileSaved(ScriptOutcome(player, engine, err), err);
}

// 0 or more: ran (the exit code); -1: no window could be opened (`why` says why).
int RunWindowedGame(const GlobalOptions& opts, const GameContent& content, const GameOptions& game,
                    std::ostream& out, std::ostream& err, std::string* why) {
  // Declared before the engine so that it is destroyed after it: the engine's systems are attached
  // to this window.
  GameWindow gw;
  // The one place that returns -1. No engine exists yet, so the caller can start afresh headless.
  if (!gw.Open(game.window, content.dir, why)) return -1;
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  UiSystems ui = AttachWindow(engine, gw, game.sound);
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) return 2;
  GameRecording recording;
  if (!recording.Begin(engine, opts, content, game, err)) return 2;
  StartLoop(engine, content, game, opts.seed);
  // A script counts frames: its steps, taken without waiting.
  RunWindowFrames(engine, *gw.window, ui.input,
                  {.limit = RunFrameLimit(opts, player, UINT64_MAX), .scriptSteps = player});
  if (!recording.End(engine, err)) return 1;
  // A person's own game ends without the RESULT line; only bot, idle and scripted runs print it.
  if (game.pilot || player) out << GameResultLine(engine) << "\n";
  return WithProfileSaved(ScriptOutcome(player, engine, err), err);
}

}  // namespace

// Must start things in the same order as StartLoop, or a replay drifts from its recording.
// Keyboard is what the header names for a person, so no bot is installed for it.
void StartRecordedGame(Engine& engine, const GameContent& content, PilotKind pilot, unsigned seed) {
  StartGame(engine, content);
  if (pilot != PilotKind::Keyboard) InstallLoopBot(engine, pilot, seed, content.rewards);
}

int RunGame(const GlobalOptions& opts, const GameOptions& game, std::ostream& out, std::ostream& err) {
  // Written as a negated comparison so that NaN is refused too; a plain test for less than 0 would
  // let it through.
  if (opts.seconds && !(*opts.seconds >= 0)) {
    err << "--seconds must be a number >= 0\n";
    return 2;
  }
  GameContent content;
  if (!LoadGameContent(content, ContentDir(), err)) return 1;
  if (!opts.headless) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if ((!display || !*display) && (!wayland || !*wayland)) {
      out << "no display available (DISPLAY and WAYLAND_DISPLAY are not set); running headless instead\n";
    } else {
      std::string why;
      int code = RunWindowedGame(opts, content, game, out, err, &why);
      // Any code from 0 up means the windowed run got past opening its window, even if it then
      // failed, so the game is not started a second time headless.
      if (code >= 0) return code;
      out << "cannot open a window (" << why << "); running headless instead\n";
    }
  }
  return RunHeadlessGame(opts, content, game, out, err);
}

}  // namespace ts
