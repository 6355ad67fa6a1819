// `treadstorm save show` and `treadstorm save write`: the three save files as one JSON
// object, as stored (before the start-up rules of the profile run; a damaged file shows
// as the backup the game would load).
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <iterator>

#include "app/commands.h"
#include "platform/files.h"
#include "profile/profile_commit.h"
#include "profile/profile_load.h"
#include "profile/save_codec.h"
#include "profile/save_json.h"
#include "profile/save_slot.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

/// What stands at a path: nothing, a file to read, or something that is neither (a
/// dangling link, a link loop, a folder, a path through a file), described in `error`.
enum class PathKind { Missing, File, Bad };

PathKind Classify(const fs::path& path, bool wantFolder, std::string& error) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    fs::file_status link = fs::symlink_status(path, ec);
    if (link.type() == fs::file_type::symlink) {
      error = "it is a symbolic link to a missing file";
      return PathKind::Bad;
    }
    if (link.type() != fs::file_type::not_found) {
      error = "it cannot be examined";
      return PathKind::Bad;
    }
    // Missing is only "no save" when the folders above it are folders: a path through
    // a file reads as missing too.
    for (fs::path up = path.parent_path(); !up.empty(); up = up.parent_path()) {
      fs::file_status ust = fs::status(up, ec);
      if (ust.type() == fs::file_type::not_found) {
        if (up == up.parent_path()) break;
        continue;
      }
      if (ust.type() != fs::file_type::directory) {
        error = up.string() + " is not a folder";
        return PathKind::Bad;
      }
      break;
    }
    return PathKind::Missing;
  }
  if (ec) {
    // ELOOP: a link loop; ENOTDIR: a part of the path is a file; EACCES ...
    error = ec.message();
    return PathKind::Bad;
  }
  if (wantFolder) {
    if (st.type() == fs::file_type::directory) return PathKind::File;
    error = "it is not a folder";
    return PathKind::Bad;
  }
  if (st.type() == fs::file_type::regular) return PathKind::File;
  error = st.type() == fs::file_type::directory ? "it is a folder, not a file" : "it is not a regular file";
  return PathKind::Bad;
}

/// The data folder, when it is one or is missing; false with a message otherwise.
bool CheckDataDir(const fs::path& dir, const char* command, std::ostream& err) {
  std::string error;
  if (Classify(dir, true, error) != PathKind::Bad) return true;
  err << command << ": the data folder " << dir.string() << " cannot be used: " << error << "\n";
  return false;
}

}  // namespace

int RunSaveShow(const GlobalOptions& opts, std::ostream& out, std::ostream& err) {
  fs::path dir = ResolveDataDir(opts.dataDir);
  if (!CheckDataDir(dir, "save show", err)) return 1;
  // While a game holds the folder nothing is completed or undone here: it is its change.
  if (!opts.readOnlyProfile) RecoverProfile(dir);
  // What is not a file at all (a link to nothing, a folder) is named as such.
  for (const char* name : kSaveFileNames) {
    std::string error;
    if (Classify(dir / name, false, error) == PathKind::Bad) {
      err << "save show: cannot load " << (dir / name).string() << ": " << error << "\n";
      return 1;
    }
  }
  // The records a start would load, but a damaged file is only named, never moved.
  LoadedSaveRecords loaded = LoadSaveRecords(dir, /*readOnly=*/true);
  if (!loaded.lost.empty()) {
    err << "save show: cannot load " << (dir / loaded.lost.front()).string()
        << ": it is damaged and has no good backup (the game would set it aside and start it from the defaults)\n";
    return 1;
  }
  for (const std::string& p : loaded.problems) err << "save show: " << p << "\n";
  out << SaveRecordsToJson(loaded.records) << "\n";
  return 0;
}

int RunSaveWrite(const GlobalOptions& opts, std::istream& in, std::ostream& out, std::ostream& err) {
  fs::path dir = ResolveDataDir(opts.dataDir);
  // Read no more than the reader would take (standard input may never end).
  std::string text;
  {
    constexpr size_t kCap = SaveJsonLimits::kMaxInputBytes;
    char buf[1 << 16];
    while (in && text.size() <= kCap) {
      in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, kCap + 1 - text.size())));
      text.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (text.size() > kCap) {
      err << "save write: <stdin>: expected at most " << kCap << " bytes of JSON\n";
      return 1;
    }
  }
  SaveRecords r;
  try {
    r = SaveRecordsFromJson(text, "<stdin>");
  } catch (const ContentError& e) {
    err << "save write: " << e.what() << "\n";
    return 1;
  }
  // Encode everything before touching a file.
  std::optional<Encoded> enc[3];
  if (r.inventory) enc[0] = EncodeInventory(*r.inventory);
  if (r.garage) enc[1] = EncodeGarage(*r.garage);
  if (r.progress) enc[2] = EncodeGameProgress(*r.progress);
  for (int k = 0; k < 3; ++k)
    if (enc[k] && !enc[k]->ok()) {
      err << "save write: cannot encode " << kSaveFileNames[k] << ": " << enc[k]->error << "\n";
      return 1;
    }
  if (!CheckDataDir(dir, "save write", err)) return 1;
  RecoverProfile(dir);
  auto validators = std::array<std::function<bool(std::string_view)>, 3>{
      [](std::string_view b) { return DecodeInventory(b).ok(); }, [](std::string_view b) { return DecodeGarage(b).ok(); },
      [](std::string_view b) { return DecodeGameProgress(b).ok(); }};
  std::vector<ProfileFileChange> changes;
  for (size_t k = 0; k < 3; ++k)
    if (enc[k]) changes.push_back({kSaveFileNames[k], std::move(enc[k]->bytes), validators[k]});
  // All files of the object change together, or none does.
  FileResult res = CommitProfileChange(dir, changes);
  if (!res) {
    err << "save write: " << res.error << "\n";
    return 1;
  }
  for (const auto& c : changes) out << "wrote " << (dir / c.name).string() << "\n";
  return 0;
}

}  // namespace ts
