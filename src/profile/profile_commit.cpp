#include "profile/profile_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/log.h"
#include "profile/nrbf_reader.h"
#include "profile/save_slot.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

CommitFaultHook& Hook() {
  static CommitFaultHook hook;
  return hook;
}

bool Faulted(CommitStep step, const fs::path& p) { return Hook() && Hook()(step, p); }

fs::path Suffixed(const fs::path& dir, const std::string& name, const char* suffix) { return dir / (name + suffix); }

bool IsSaveFileName(std::string_view n) {
  for (const char* k : kSaveFileNames)
    if (n == k) return true;
  return false;
}

/// Present in the folder, as a file, a link (even a dangling one) or anything else.
bool Present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

void Remove(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

/// Makes the renames so far durable before the next step depends on them.
void SyncDir(const fs::path& dir) {
  if (Faulted(CommitStep::SyncDir, dir)) return;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

/// rename(2), and when both names were already one file (rename then does nothing),
/// drops the source name.
bool RenameOver(const fs::path& from, const fs::path& to, std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    if (error) *error = Errno("cannot rename " + from.string() + " to " + to.filename().string());
    return false;
  }
  if (Present(from)) ::unlink(from.c_str());
  return true;
}

/// Keeps the current file's content under `old`: a hard link (the file is only ever
/// replaced by a rename, never changed in place), else a copy.
bool KeepOld(const fs::path& file, const fs::path& old, std::string* error) {
  Remove(old);
  if (::link(file.c_str(), old.c_str()) == 0) return true;
  auto bytes = ReadFile(file, nrbf::Limits::kMaxInputBytes);
  if (!bytes) {
    *error = "cannot read " + file.string() + " to keep it";
    return false;
  }
  FileResult r = WriteFileAtomic(old, *bytes);
  if (!r) *error = r.error;
  return r.ok;
}

struct Item {
  std::string name;
  bool keep = false;  // the file was there (and good) before the change: restore it on undo
};

std::string RecordText(const char* state, const std::vector<Item>& items) {
  std::string s = "treadstorm profile change\nstate ";
  s += state;
  s += "\n";
  for (const Item& i : items) s += "file " + i.name + (i.keep ? " keep\n" : " new\n");
  return s;
}

/// Parses a commit record; false when it is not one.
bool ParseRecord(const std::string& text, std::string& state, std::vector<Item>& items) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "treadstorm profile change") return false;
  if (!std::getline(in, line) || line.rfind("state ", 0) != 0) return false;
  state = line.substr(6);
  if (state != "apply" && state != "undo") return false;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string word, name, how;
    if (!(l >> word >> name >> how) || word != "file" || !IsSaveFileName(name) || (how != "keep" && how != "new")) return false;
    items.push_back({name, how == "keep"});
  }
  return !items.empty();
}

/// Puts back the files of a change that did not complete. Items past `upTo` were never
/// touched.
void UndoFiles(const fs::path& dir, const std::vector<Item>& items, size_t upTo) {
  for (size_t j = 0; j < items.size() && j <= upTo; ++j) {
    fs::path file = dir / items[j].name, old = Suffixed(dir, items[j].name, ".old");
    std::string err;
    if (items[j].keep) {
      if (Present(old) && !RenameOver(old, file, &err)) Log::Error("cannot restore " + file.string() + ": " + err);
    } else {
      Remove(file);  // it did not exist before the change
    }
  }
  for (const Item& i : items) Remove(Suffixed(dir, i.name, ".new"));
}

}  // namespace

void SetCommitFaultHook(CommitFaultHook hook) { Hook() = std::move(hook); }

FileResult CommitProfileChange(const fs::path& dir, const std::vector<ProfileFileChange>& changes) {
  if (changes.empty()) return {};
  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (!fs::is_directory(dir.empty() ? fs::path(".") : dir, ec))
    return FileResult::Fail("cannot save in " + dir.string() + ": it is not a folder");

  std::vector<Item> items;
  for (const ProfileFileChange& c : changes) {
    if (!IsSaveFileName(c.name)) return FileResult::Fail("cannot save " + c.name + ": not a save file name");
    for (const Item& i : items)
      if (i.name == c.name) return FileResult::Fail("cannot save " + c.name + " twice in one change");
    Item item{c.name};
    fs::path file = dir / c.name;
    fs::file_status st = fs::symlink_status(file, ec);
    if (st.type() == fs::file_type::directory || (st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular &&
                                                  st.type() != fs::file_type::symlink))
      return FileResult::Fail("cannot replace " + file.string() + ": it is not a file");
    if (st.type() != fs::file_type::not_found) {
      bool good = true;
      if (c.isGood) {
        auto bytes = ReadFile(file, nrbf::Limits::kMaxInputBytes);
        good = bytes && c.isGood(*bytes);
      }
      if (good) {
        item.keep = true;
      } else {
        // Not a file the game can load: keep its bytes aside rather than overwrite them.
        fs::path aside = SaveSlot::DamagedName(file);
        if (std::rename(file.c_str(), aside.c_str()) != 0)
          return FileResult::Fail(Errno("cannot set the unreadable " + file.string() + " aside"));
        Log::Warning(file.string() + " could not be loaded: it was set aside as " + aside.filename().string());
      }
    }
    items.push_back(std::move(item));
  }

  // 1. The new files, in full, beside the old ones.
  for (size_t k = 0; k < items.size(); ++k) {
    fs::path staged = Suffixed(dir, items[k].name, ".new");
    FileResult r = Faulted(CommitStep::Stage, staged) ? FileResult::Fail("cannot write " + staged.string() + ": injected fault")
                                                      : WriteFileAtomic(staged, changes[k].bytes);
    if (!r) {
      for (const Item& i : items) Remove(Suffixed(dir, i.name, ".new"));
      return r;
    }
  }
  // 2. The decision.
  const bool withRecord = items.size() > 1;
  fs::path record = dir / kCommitRecordName;
  if (withRecord) {
    FileResult r = Faulted(CommitStep::WriteRecord, record) ? FileResult::Fail("cannot write " + record.string() + ": injected fault")
                                                            : WriteFileAtomic(record, RecordText("apply", items));
    if (!r) {
      for (const Item& i : items) Remove(Suffixed(dir, i.name, ".new"));
      return r;
    }
    // The decision must be on disk before any file is replaced.
    SyncDir(dir);
  }
  // 3. Each file in its place, the old one kept.
  for (size_t k = 0; k < items.size(); ++k) {
    fs::path file = dir / items[k].name, old = Suffixed(dir, items[k].name, ".old"), staged = Suffixed(dir, items[k].name, ".new");
    std::string err;
    bool ok = true;
    if (items[k].keep) {
      if (Faulted(CommitStep::KeepOld, file)) err = "cannot keep " + file.string() + ": injected fault", ok = false;
      else ok = KeepOld(file, old, &err);
    }
    if (ok) {
      if (Faulted(CommitStep::Replace, file)) err = "cannot replace " + file.string() + ": injected fault", ok = false;
      else ok = RenameOver(staged, file, &err);
    }
    if (!ok) {
      if (withRecord) {
        // Say so first: a kill while undoing is then undone at start as well.
        FileResult r = Faulted(CommitStep::Undo, record) ? FileResult::Fail("injected fault") : WriteFileAtomic(record, RecordText("undo", items));
        if (!r) return FileResult::Fail(err + "; the change will be completed at the next start");
      }
      UndoFiles(dir, items, k);
      if (withRecord) Remove(record);
      SyncDir(dir);
      return FileResult::Fail(err);
    }
  }
  SyncDir(dir);
  // 4. Only now do the old files become the backups.
  for (const Item& i : items) {
    if (!i.keep) continue;
    fs::path old = Suffixed(dir, i.name, ".old"), bak = Suffixed(dir, i.name, ".bak");
    std::string err;
    if (Faulted(CommitStep::Backup, bak)) err = "injected fault";
    else if (RenameOver(old, bak, &err)) continue;
    Log::Warning("cannot keep a backup of " + (dir / i.name).string() + ": " + err);
    Remove(old);
  }
  // 5. Done.
  if (withRecord) {
    // Not flushed: a record that comes back after a power cut only completes a change
    // that is complete already.
    if (Faulted(CommitStep::RemoveRecord, record)) Log::Warning("cannot remove " + record.string() + ": injected fault");
    else Remove(record);
  }
  return {};
}

void RecoverProfile(const fs::path& dir) {
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return;
  fs::path record = dir / kCommitRecordName;
  if (Present(record)) {
    std::string state;
    std::vector<Item> items;
    auto text = ReadFile(record, 1u << 16);
    if (!text || !ParseRecord(*text, state, items)) {
      // Not a record this game wrote whole: restore what was kept, delete nothing.
      Log::Error("the commit record " + record.string() + " is damaged: undoing the change it named");
      state = "undo";
      items.clear();
      for (const char* n : kSaveFileNames) items.push_back({n, true});
    }
    if (state == "apply") {
      for (const Item& i : items) {
        fs::path file = dir / i.name, old = Suffixed(dir, i.name, ".old"), staged = Suffixed(dir, i.name, ".new");
        if (!Present(staged)) continue;  // already in place
        std::string err;
        if (i.keep && !Present(old) && Present(file) && !KeepOld(file, old, &err)) Log::Warning(err);
        if (!RenameOver(staged, file, &err)) Log::Error("cannot complete the change of " + file.string() + ": " + err);
      }
      SyncDir(dir);
      for (const Item& i : items) {
        fs::path old = Suffixed(dir, i.name, ".old");
        std::string err;
        if (Present(old) && !RenameOver(old, Suffixed(dir, i.name, ".bak"), &err)) Log::Warning(err);
      }
      Log::Warning("completed an interrupted change of the profile in " + dir.string());
    } else {
      UndoFiles(dir, items, items.size());
      Log::Warning("undid an interrupted change of the profile in " + dir.string());
    }
    Remove(record);
    SyncDir(dir);
  }
  // Without a record nothing was decided: new files not yet in place are dropped, and an
  // old copy not yet a backup is not needed (the backup stays the one before).
  for (const char* n : kSaveFileNames) {
    for (const char* suffix : {".new", ".old"}) {
      fs::path p = Suffixed(dir, n, suffix);
      if (Present(p)) {
        Remove(p);
        Log::Info("removed " + p.string() + " of an unfinished save");
      }
    }
  }
  // Temporary files of interrupted writes ("<file>.tmp<n>", "<file>.new.tmp<n>", ...).
  std::vector<fs::path> temporaries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (std::string base : {std::string(kSaveFileNames[0]), std::string(kSaveFileNames[1]), std::string(kSaveFileNames[2]),
                             std::string(kSaveFileNames[3]), std::string(kCommitRecordName)}) {
      if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 && name[base.size()] == '.' &&
          name.find(".tmp", base.size()) != std::string::npos && it->is_regular_file(ec))
        temporaries.push_back(it->path());
    }
  }
  for (const fs::path& p : temporaries) {
    Remove(p);
    Log::Info("removed the temporary file " + p.string());
  }
}

}  // namespace ts
