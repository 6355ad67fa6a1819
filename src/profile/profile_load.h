#pragma once
// The save files of a data folder as the game loads them, for the commands that need the
// records themselves (a recording notes the profile its run starts from; `save show`
// prints it). It is the same path the profile takes: an interrupted change is completed
// or undone first, a damaged file is set aside and its backup loaded.
#include <filesystem>
#include <string>
#include <vector>

#include "profile/save_json.h"

namespace ts {

struct LoadedSaveRecords {
  SaveRecords records;
  /// One line per file that could not be loaded as it is, naming it and what was used.
  std::vector<std::string> problems;
  /// Files that could not be loaded and had no good backup either (they start from the
  /// defaults), by name.
  std::vector<std::string> lost;
};

/// `readOnly`: nothing in the folder is written, renamed or removed (no recovery, no
/// setting aside); the records are still those a start would load.
LoadedSaveRecords LoadSaveRecords(const std::filesystem::path& dir, bool readOnly);

}  // namespace ts
