#pragma once
// The command-line commands of the treadstorm executable.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ts {

class ContentChecks;
class Engine;
class ScriptPlayer;

struct GlobalOptions {
  std::optional<std::string> dataDir;
  unsigned seed = 1;
  bool headless = false;
  std::optional<float> seconds;
  std::optional<int> frames;
  std::optional<std::string> script;
  std::optional<std::string> record;  // --record FILE: the run as a replayable recording
  /// Another process holds the data folder: read the profile, write nothing.
  bool readOnlyProfile = false;
};

/// Runs the headless demonstration and prints its one-line summary.
int RunHeadless(const GlobalOptions& opts, std::ostream& out, std::ostream& err);
/// Prints the three save files of the data folder as one JSON object.
int RunSaveShow(const GlobalOptions& opts, std::ostream& out, std::ostream& err);
/// Reads such an object from `in` and writes the save files (a null record: that file
/// is left as it is). On a failed write the files already written are put back.
int RunSaveWrite(const GlobalOptions& opts, std::istream& in, std::ostream& out, std::ostream& err);
/// Validates all authored content.
int RunContentCheck(std::ostream& out, std::ostream& err);
/// Every content loader the game has, in load order. With `navCacheDir` the arenas' navmesh
/// bakes come from the cache there (the data folder of a start-up, where the battles find
/// them), written back when `writeCache`; without, every arena is baked afresh (`content check`).
ContentChecks AllContentChecks(const std::filesystem::path& navCacheDir = {}, bool writeCache = true);

/// What a --script run ends with: 0, or 1 (with a message on `err`) when lines failed or
/// were never reached. No player: 0.
int ScriptOutcome(const ScriptPlayer* player, Engine& engine, std::ostream& err);

int Main(int argc, char** argv);

/// The app's own benchmarks (they run the demonstration, which lives here), added to
/// the bench registry before the command line is read.
void RegisterAppBenchmarks();

}  // namespace ts
