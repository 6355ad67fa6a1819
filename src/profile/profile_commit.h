#pragma once
// Changes of the save files that are all-or-nothing, even when the process is killed in
// the middle, and the start-up step that finishes or undoes an interrupted change.
//
// A change of the files F1..Fn in the data folder:
//   1. every new file is written in full beside its file as "<F>.new" (atomically, flushed);
//   2. with more than one file, the commit record "profile.commit" is written (atomically):
//      from then on the change is decided and start-up completes it;
//   3. each file that exists is kept as "<F>.old" (a hard link, else a copy), then
//      "<F>.new" is renamed over "<F>";
//   4. only once every new file is in place, each "<F>.old" becomes the backup "<F>.bak";
//   5. the commit record is removed.
// A file that exists but cannot be read or decoded is set aside as "<F>.damaged" (never
// overwritten) before the change, so no bytes are lost. A failure in step 3 undoes the
// files already replaced (the record says so first, so that a kill while undoing is
// undone at start too) and leaves the backups as they were.
//
// RecoverProfile (run before the files are read): with a commit record, completes the
// change (or finishes undoing it); without one, drops "<F>.new" and "<F>.old" files of a
// change that never got decided. Then removes the temporary files any write left behind.
// The three save files keep their format: nothing of this is inside them.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace ts {

/// The files a profile change may touch, by name in the data folder.
inline constexpr const char* kSaveFileNames[] = {"Inventory.gd", "Garage.gd", "GameProgress.gd", "Purchases.gd"};
inline constexpr const char* kCommitRecordName = "profile.commit";

struct ProfileFileChange {
  std::string name;   // one of kSaveFileNames
  std::string bytes;  // the whole new file
  /// Whether bytes read from the current file are a good file of this kind (a good file
  /// becomes the backup; anything else is set aside as damaged). Unset: any file is good.
  std::function<bool(std::string_view)> isGood;
};

/// Replaces the files of `changes` in `dir` as one change (see above). On failure the
/// files and backups are as before and the error names the file.
FileResult CommitProfileChange(const std::filesystem::path& dir, const std::vector<ProfileFileChange>& changes);

/// Completes or rolls back an interrupted change in `dir` and removes leftover temporary
/// files of the save files. Problems are logged; it never throws. Does nothing when `dir`
/// does not exist.
void RecoverProfile(const std::filesystem::path& dir);

/// The steps of a change, for fault injection and kill tests.
/// SyncDir is the flush of the folder itself (its renames), with the folder as the path:
/// one after the commit record is written and before the first file is replaced, one
/// after the last replace and before the first backup (and one after an undo).
enum class CommitStep { Stage, WriteRecord, KeepOld, Replace, Backup, RemoveRecord, Undo, SyncDir };

/// Test hook called before each step with the file it concerns; returning true makes the
/// step fail as if the disk did (for SyncDir: the flush is left out, as a lost flush
/// would be). A kill test may end the process inside it. Production code never sets it.
using CommitFaultHook = std::function<bool(CommitStep, const std::filesystem::path&)>;
void SetCommitFaultHook(CommitFaultHook hook);

}  // namespace ts
