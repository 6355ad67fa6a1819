#pragma once
// `treadstorm play --level N [--tank ID] [--dummies K]`: straight into a level with the
// selected hero tank, in a window or headless. Ends with one line
//   RESULT play level=N tank=ID frames=F hero_x=X hero_z=Z hero_health=H hero_energy=E
//        shots=S enemies=C dummies=K dummy_health=D dummy_health_start=D0 hero_alive=A
//        outcome=win|lose|none
// (keys are only ever appended), so a script run can be checked from outside.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "screens/flow/game_scenes.h"
#include "battle/core/battle_menu.h"
#include "battle/session/level_scene.h"
#include "content/engine_settings.h"
#include "battle/session/hero_templates.h"
#include "battle/pilot/pilot.h"
#include "battle/rewards/rewards_content.h"
#include "battle/waves/level_waves.h"
#include "content/engine_settings.h"
#include "platform/render/window.h"
#include "profile/profile_content.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ts {

class HeroTank;
class TargetDummy;

struct PlayOptions {
  std::optional<int> level;        // 1-based; default: the profile's current level
  std::optional<std::string> tank; // default: the profile's selected play tank
  int dummies = 0;                 // practice targets on random navigation-mesh points
  WindowConfig window;
  bool sound = true;
  PilotKind pilot = PilotKind::Keyboard;
  /// Keys and gamepad move a focus frame over the menus' buttons. A run nobody plays by
  /// hand (`battle`) leaves it out: it costs every frame.
  bool menuFocus = true;
  /// `--tank-level`: "auto" or a whole number; unset keeps the garage entry's own level.
  std::optional<std::string> tankLevel;
};

/// The garage level a player is expected to have reached by `battleLevel` of
/// `levelCount`: level 1 fights with a level-1 tank, the last level with `maxLevel`, and
/// the levels between climb evenly (rounded down). A designer's assumption about upgrades,
/// so that the levels' enemy multipliers meet the tank they were scaled for.
int ExpectedTankLevel(int battleLevel, int levelCount, int maxLevel);
/// `--tank-level` text for `tank` (of `maxLevel`) at `battleLevel`: "auto" resolves by
/// ExpectedTankLevel, a number must be 1..maxLevel. nullopt with a message naming the range.
std::optional<int> ResolveTankLevel(std::string_view text, std::string_view tank, int battleLevel, int levelCount,
                                    int maxLevel, std::string* error);

// Everything a run needs from the content folder: the game's own content (every scene
// of the game is registered, so the result screens can lead on to the next level or the
// menu), loaded and checked before anything is created.
using PlayContent = GameContent;
bool LoadPlayContent(PlayContent& c, std::ostream& err);
/// 0, or 2 with a message naming the valid range or ids.
int CheckArgs(const PlayOptions& p, const PlayContent& c, std::ostream& err);

struct RunState {
  int level = 1;
  std::string tank;
  /// The garage level the hero fought with (a tank not owned fights as level 1).
  int tankLevel = 1;
  /// Exit code when StartBattle fails: 2 for a bad flag found only once the tank is known.
  int failCode = 1;
  std::vector<Ref<TargetDummy>> dummies;
  int dummyHealthStart = 0;
  Ref<HeroTank> hero;
  Vector3 lastHeroPosition;
  int lastHeroHealth = 0;
  float lastHeroEnergy = 0;
  int lastShots = 0;
  /// How the last battle of the run that ended ended (a restart starts a new one).
  BattleOutcome lastOutcome = BattleOutcome::None;
};
/// Builds the battle into the engine and loads the level the way the game does.
bool StartBattle(Engine& engine, const PlayContent& c, const PlayOptions& p, RunState& st, std::ostream& err);
/// Puts the chosen pilot in the started battle; the bot also gets its part for perks and
/// pickups. `seed` seeds the bot's own decisions.
void InstallBattlePilot(Engine& engine, const PlayContent& c, const PlayOptions& p, uint64_t seed);
/// Notes the hero's numbers of this frame (kept when the hero is gone); follows the hero
/// of a reloaded battle (restart, repair, next level).
void Observe(RunState& st);

/// The `play` subcommand and its options, registered on the command line.
struct PlayCommand {
  CLI::App* cmd = nullptr;
  CLI::Option* level = nullptr;
  CLI::Option* tank = nullptr;
  CLI::Option* pilot = nullptr;
  std::shared_ptr<PlayOptions> options;
  std::shared_ptr<int> levelValue;
  std::shared_ptr<std::string> tankValue;
  std::shared_ptr<std::string> pilotValue;
};
PlayCommand AddPlayCommand(CLI::App& app);
int RunPlayCommand(const PlayCommand& command, const GlobalOptions& opts);

int RunPlayLevel(const GlobalOptions& opts, const PlayOptions& play, std::ostream& out, std::ostream& err);

}  // namespace ts
