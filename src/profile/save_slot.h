#pragma once
// One save file in the data folder, with its backup and the handling of a damaged file.
//
// Saving is a change of the profile (profile_commit.h): the new file is written in full
// beside the old one and renamed over it; the old file, when it held a good stream,
// becomes the backup ("<name>.bak") only once the new one is in place; a file that is
// not good is set aside as damaged. A failure at any step leaves the previous file and
// backup as they were. Several slots can be saved as one all-or-nothing change.
// Loading: a missing file without a backup is "no record" (no message). A file that
// cannot be read or decoded is set aside as "<name>.damaged" (or ".damaged-2", ... : never
// overwritten), an error naming the file and the reason is logged, and the backup is
// loaded when it is good; a damaged backup is set aside too. A missing file whose backup
// is there (a file set aside before) loads the backup. Every command that reads the
// profile goes through here.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "profile/profile_commit.h"
#include "profile/save_codec.h"

namespace ts {

enum class LoadSource { Missing, File, Backup, Damaged };

class SaveSlot {
 public:
  using Validate = std::function<bool(std::string_view bytes)>;
  SaveSlot(std::filesystem::path file, Validate validate);

  const std::filesystem::path& path() const { return file_; }
  std::filesystem::path backupPath() const;

  /// Reads and decodes the file (see above). `source` tells where the record came from.
  template <class T>
  std::optional<T> Load(Decoded<T> (*decode)(std::string_view), LoadSource* source = nullptr);

  /// Writes `bytes` as described above; the error names the file.
  FileResult Save(std::string_view bytes);
  /// Writes several slots of one folder as one change: all files or none.
  static FileResult SaveTogether(const std::vector<std::pair<SaveSlot*, std::string>>& writes);
  /// A slot that only reads: a damaged file is reported but left in place (for a command
  /// that may not write the data folder).
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  /// Removes the file and its backup (a reset of the profile).
  void Delete();

  /// Next free "<path>.damaged[-n]" name.
  static std::filesystem::path DamagedName(const std::filesystem::path& p);

 private:
  /// Renames `p` aside; returns the new name (empty when even that failed).
  std::filesystem::path SetAside(const std::filesystem::path& p);
  ProfileFileChange Change(std::string_view bytes) const;
  std::optional<std::string> ReadBytes(const std::filesystem::path& p, std::string* reason) const;

  std::filesystem::path file_;
  Validate validate_;
  bool fileGood_ = false;  // the file on disk was loaded or written here
  bool readOnly_ = false;
};

/// `readOnly`: the file was left where it is on purpose.
void LogLoadFailure(const std::filesystem::path& file, const std::string& reason, const std::filesystem::path& aside,
                    bool readOnly = false);

template <class T>
std::optional<T> SaveSlot::Load(Decoded<T> (*decode)(std::string_view), LoadSource* source) {
  auto set = [&](LoadSource s) {
    if (source) *source = s;
  };
  std::error_code ec;
  fileGood_ = false;
  const std::filesystem::path bak = backupPath();
  const bool haveFile = std::filesystem::exists(file_, ec) || std::filesystem::is_symlink(file_, ec);
  if (!haveFile && !std::filesystem::exists(bak, ec)) {
    set(LoadSource::Missing);
    return std::nullopt;
  }
  if (haveFile) {
    std::string reason;
    if (auto bytes = ReadBytes(file_, &reason)) {
      Decoded<T> d = decode(*bytes);
      if (d.ok()) {
        fileGood_ = true;
        set(LoadSource::File);
        return std::move(d.value);
      }
      reason = d.error.Describe();
    }
    LogLoadFailure(file_, reason, SetAside(file_), readOnly_);
  } else {
    // Only the backup is left (the file was set aside by an earlier start that could not
    // write a new one): it is the last good state.
    Log::Warning(file_.string() + " is missing but its backup is there");
  }
  if (std::filesystem::exists(bak, ec)) {
    std::string breason;
    if (auto bytes = ReadBytes(bak, &breason)) {
      Decoded<T> d = decode(*bytes);
      if (d.ok()) {
        Log::Warning("loaded the backup " + bak.string() + " instead");
        set(LoadSource::Backup);
        return std::move(d.value);
      }
      breason = d.error.Describe();
    }
    LogLoadFailure(bak, breason, SetAside(bak), readOnly_);
  }
  Log::Error("no good copy of " + file_.string() + ": starting from the defaults");
  set(LoadSource::Damaged);
  return std::nullopt;
}

}  // namespace ts
