/*
 * Loads the three save records from a folder and notes for each file whether a backup or the
 * defaults had to stand in. LoadSaveRecords first lets RecoverProfile settle an interrupted
 * change, then sends each file through LoadOne, which fills one record and adds to the shared
 * problem lists. Recovery must precede the reads, or they could see files from a half-finished
 * change.
 */
#include "profile/profile_load.h"

#include "profile/profile_commit.h"
#include "profile/save_codec.h"
#include "profile/save_slot.h"

namespace ts {

namespace {

template <class T>
void LoadOne(const std::filesystem::path& dir, const char* name, Decoded<T> (*decode)(std::string_view), bool readOnly,
             std::optional<T>& out, LoadedSaveRecords& r) {
  // The slot gets its own test of what counts as a good file, built on the same decoder that later
  // produces the record.
  SaveSlot slot(dir / name, [decode](std::string_view b) { return decode(b).ok(); });
  slot.SetReadOnly(readOnly);
  // A source of Missing adds no entry below, so a file that does not exist is not reported as a
  // problem.
  LoadSource source = LoadSource::Missing;
  out = slot.Load(decode, &source);
  const std::string shown = (dir / name).string();
  if (source == LoadSource::Backup) {
    r.problems.push_back(shown + " could not be loaded: its backup was used" +
                         (readOnly ? std::string() : "; the damaged file, if any, was set aside"));
  } else if (source == LoadSource::Damaged) {
    r.problems.push_back(shown + " could not be loaded and has no good backup: it starts from the defaults");
    r.lost.push_back(name);
  }
}

}  // namespace

LoadedSaveRecords LoadSaveRecords(const std::filesystem::path& dir, bool readOnly) {
  LoadedSaveRecords r;
  if (!readOnly) RecoverProfile(dir);
  // The indexes tie each file name to its decoder and record, so this order must match
  // kSaveFileNames.
  LoadOne(dir, kSaveFileNames[0], DecodeInventory, readOnly, r.records.inventory, r);
  LoadOne(dir, kSaveFileNames[1], DecodeGarage, readOnly, r.records.garage, r);
  LoadOne(dir, kSaveFileNames[2], DecodeGameProgress, readOnly, r.records.progress, r);
  return r;
}

}  // namespace ts
