/*
 * Reads, replaces, sets aside and deletes one save file and its backup. Writes go through
 * CommitProfileChange, for one slot or several at once, and each slot contributes its change
 * through Change. The shared state is fileGood_: a successful commit sets it, Delete clears it,
 * and while it is set the validator is left out of the change.
 */
#include "profile/save_slot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "profile/profile_commit.h"

namespace ts {

namespace fs = std::filesystem;

SaveSlot::SaveSlot(fs::path file, Validate validate) : file_(std::move(file)), validate_(std::move(validate)) {}

fs::path SaveSlot::backupPath() const {
  fs::path p = file_;
  p += ".bak";
  return p;
}

fs::path SaveSlot::DamagedName(const fs::path& p) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    fs::path c = p;
    c += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    // exists follows links and reports a dangling one as absent, so the link itself is tested too.
    // With ".damaged" taken, the next name tried is ".damaged-2".
    if (!fs::exists(c, ec) && !fs::is_symlink(c, ec)) return c;
  }
}

void LogLoadFailure(const fs::path& file, const std::string& reason, const fs::path& aside, bool readOnly) {
  std::string msg = "cannot load " + file.string() + ": " + reason;
  // Tested before the empty path, because SetAside returns an empty path both for a read-only slot
  // and for a failed rename.
  if (readOnly) msg += "; it was left in place";
  else if (aside.empty()) msg += "; it could not be set aside either";
  else msg += "; the file was set aside as " + aside.filename().string();
  Log::Error(msg);
}

fs::path SaveSlot::SetAside(const fs::path& p) {
  if (readOnly_) return {};
  fs::path target = DamagedName(p);
  std::error_code ec;
  fs::rename(p, target, ec);
  if (ec) return {};
  return target;
}

std::optional<std::string> SaveSlot::ReadBytes(const fs::path& p, std::string* reason) const {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec) {
    *reason = "cannot read it: " + ec.message();
    return std::nullopt;
  }
  // The size is checked first, so an oversized file is refused with its size in the reason and is
  // not read at all.
  if (size > nrbf::Limits::kMaxInputBytes) {
    *reason = "it is " + std::to_string(size) + " bytes, larger than a save file can be";
    return std::nullopt;
  }
  auto bytes = ReadFile(p, nrbf::Limits::kMaxInputBytes);
  if (!bytes) *reason = "cannot read it";
  return bytes;
}

ProfileFileChange SaveSlot::Change(std::string_view bytes) const {
  // A file this slot loaded or wrote is known to be good: no need to read it again.
  return ProfileFileChange{file_.filename().string(), std::string(bytes), fileGood_ ? nullptr : validate_};
}

FileResult SaveSlot::Save(std::string_view bytes) {
  FileResult r = CommitProfileChange(file_.parent_path(), {Change(bytes)});
  if (r) fileGood_ = true;
  return r;
}

FileResult SaveSlot::SaveTogether(const std::vector<std::pair<SaveSlot*, std::string>>& writes) {
  if (writes.empty()) return {};
  std::vector<ProfileFileChange> changes;
  for (const auto& [slot, bytes] : writes) changes.push_back(slot->Change(bytes));
  fs::path dir = writes.front().first->file_.parent_path();
  // A change carries only the file name, so the folder passed to the commit has to be right for
  // every slot. This runs before anything is written.
  for (const auto& w : writes)
    if (w.first->file_.parent_path() != dir) return FileResult::Fail("files of one change must share a folder");
  FileResult r = CommitProfileChange(dir, changes);
  if (r)
    for (const auto& w : writes) w.first->fileGood_ = true;
  return r;
}

void SaveSlot::Delete() {
  std::error_code ec;
  fs::remove(file_, ec);
  fs::remove(backupPath(), ec);
  fileGood_ = false;
}

}  // namespace ts
