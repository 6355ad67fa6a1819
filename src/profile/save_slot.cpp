#include "profile/save_slot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log.h"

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
    if (!fs::exists(c, ec) && !fs::is_symlink(c, ec)) return c;
  }
}

void LogLoadFailure(const fs::path& file, const std::string& reason, const fs::path& aside) {
  std::string msg = "cannot load " + file.string() + ": " + reason;
  if (aside.empty()) msg += "; it could not be set aside either";
  else msg += "; the file was set aside as " + aside.filename().string();
  Log::Error(msg);
}

fs::path SaveSlot::SetAside(const fs::path& p) {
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
  if (size > nrbf::Limits::kMaxInputBytes) {
    *reason = "it is " + std::to_string(size) + " bytes, larger than a save file can be";
    return std::nullopt;
  }
  auto bytes = ReadFile(p, nrbf::Limits::kMaxInputBytes);
  if (!bytes) *reason = "cannot read it";
  return bytes;
}

void SaveSlot::MakeBackup() {
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  if (!fileGood_) {
    // Only a good file replaces the backup.
    std::string reason;
    auto bytes = ReadBytes(file_, &reason);
    if (!bytes || !validate_ || !validate_(*bytes)) return;
  }
  fs::path bak = backupPath();
  fs::path tmp = bak;
  tmp += ".tmp";
  fs::remove(tmp, ec);
  // A hard link costs no copy: the file is always replaced by a rename, never changed
  // in place, so the link keeps the old content.
  if (::link(file_.c_str(), tmp.c_str()) == 0) {
    if (std::rename(tmp.c_str(), bak.c_str()) == 0) return;
    fs::remove(tmp, ec);
  }
  std::string reason;
  auto bytes = ReadBytes(file_, &reason);
  FileResult r = bytes ? WriteFileAtomic(bak, *bytes) : FileResult::Fail(reason);
  if (!r) Log::Warning("cannot keep a backup of " + file_.string() + ": " + r.error);
}

FileResult SaveSlot::Save(std::string_view bytes) {
  MakeBackup();
  FileResult r = WriteFileAtomic(file_, bytes);
  if (r) fileGood_ = true;
  return r;
}

void SaveSlot::Delete() {
  std::error_code ec;
  fs::remove(file_, ec);
  fs::remove(backupPath(), ec);
  fileGood_ = false;
}

}  // namespace ts
