#pragma once
// `treadstorm play --level N [--tank ID] [--dummies K]`: straight into a level with the
// selected hero tank, in a window or headless. Ends with one line
//   RESULT play level=N tank=ID frames=F hero_x=X hero_z=Z hero_health=H hero_energy=E
//        shots=S enemies=C dummies=K dummy_health=D dummy_health_start=D0
// (keys are only ever appended), so a script run can be checked from outside.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"
#include "platform/render/window.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ts {

struct PlayOptions {
  std::optional<int> level;        // 1-based; default: the profile's current level
  std::optional<std::string> tank; // default: the profile's selected play tank
  int dummies = 0;                 // practice targets on random navigation-mesh points
  WindowConfig window;
  bool sound = true;
};

/// The `play` subcommand and its options, registered on the command line.
struct PlayCommand {
  CLI::App* cmd = nullptr;
  CLI::Option* level = nullptr;
  CLI::Option* tank = nullptr;
  std::shared_ptr<PlayOptions> options;
  std::shared_ptr<int> levelValue;
  std::shared_ptr<std::string> tankValue;
};
PlayCommand AddPlayCommand(CLI::App& app);
int RunPlayCommand(const PlayCommand& command, const GlobalOptions& opts);

int RunPlayLevel(const GlobalOptions& opts, const PlayOptions& play, std::ostream& out, std::ostream& err);

}  // namespace ts
