#pragma once
// The plain game: `treadstorm` (a window; without a display it says so and runs
// headless) and `treadstorm --headless [--seconds S | --frames N] [--pilot bot|idle]`.
// Both start from the splash and run the whole loop: menu, battle, result, menu or the
// next level. A headless run ends with one line
//   RESULT game frames=F levels_won=W levels_lost=L gold=G gems=M chests_opened=C current_level=N
//        hash=HEX upgrades=U tanks_owned=T best_tank_level=B purchases=P
// (U: levels bought in the garage this run; T, B: the garage's owned tanks and the highest
// level among them; P: store purchases the profile has credited)
// (keys are only ever appended; the hash is the world hash of the last frame).
#include <iosfwd>
#include <optional>
#include <string>

#include "app/commands.h"
#include "battle/pilot/pilot.h"
#include "platform/render/window.h"

namespace ts {

class Engine;
struct GameContent;

struct GameOptions {
  /// Who plays: the person (unset), the loop bot, or nobody (idle).
  std::optional<PilotKind> pilot;
  WindowConfig window;
  bool sound = true;
};

/// "bot" or "idle"; nullopt (with a message naming both) for anything else.
std::optional<PilotKind> ParseGamePilot(const std::string& name, std::ostream& err);

int RunGame(const GlobalOptions& opts, const GameOptions& game, std::ostream& out, std::ostream& err);

/// What a replay of a recorded game run installs after its scenes are set up: the game
/// from its splash, with the recorded pilot (the person's input comes from the recording).
void StartRecordedGame(Engine& engine, const GameContent& content, PilotKind pilot, unsigned seed);

/// The summary line of a run of the game in `engine`.
std::string GameResultLine(Engine& engine);

}  // namespace ts
