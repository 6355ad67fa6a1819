// `treadstorm save show` and `treadstorm save write`: the three save files as one JSON
// object, exactly as stored (before the start-up rules of the profile run).
#include <iostream>
#include <array>
#include <iterator>

#include "app/commands.h"
#include "platform/files.h"
#include "profile/save_codec.h"
#include "profile/save_json.h"
#include "profile/save_slot.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFiles[3] = {"Inventory.gd", "Garage.gd", "GameProgress.gd"};

/// Reads one file: nullopt value when missing; false with a message when unreadable.
template <class T>
bool ReadRecord(const fs::path& path, Decoded<T> (*decode)(std::string_view), std::optional<T>& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  auto size = fs::file_size(path, ec);
  if (ec || size > nrbf::Limits::kMaxInputBytes) {
    error = ec ? ec.message() : "larger than a save file can be";
    return false;
  }
  auto bytes = ReadFile(path, nrbf::Limits::kMaxInputBytes);
  if (!bytes) {
    error = "cannot read it";
    return false;
  }
  Decoded<T> d = decode(*bytes);
  if (!d.ok()) {
    error = d.error.Describe();
    return false;
  }
  out = std::move(d.value);
  return true;
}

}  // namespace

int RunSaveShow(const GlobalOptions& opts, std::ostream& out, std::ostream& err) {
  fs::path dir = ResolveDataDir(opts.dataDir);
  SaveRecords r;
  std::string error;
  int bad = !ReadRecord(dir / kFiles[0], DecodeInventory, r.inventory, error) ? 0
            : !ReadRecord(dir / kFiles[1], DecodeGarage, r.garage, error)     ? 1
            : !ReadRecord(dir / kFiles[2], DecodeGameProgress, r.progress, error) ? 2
                                                                                : -1;
  if (bad >= 0) {
    err << "save show: cannot load " << (dir / kFiles[bad]).string() << ": " << error << "\n";
    return 1;
  }
  out << SaveRecordsToJson(r) << "\n";
  return 0;
}

int RunSaveWrite(const GlobalOptions& opts, std::istream& in, std::ostream& out, std::ostream& err) {
  fs::path dir = ResolveDataDir(opts.dataDir);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
      err << "save write: cannot encode " << kFiles[k] << ": " << enc[k]->error << "\n";
      return 1;
    }
  auto validators = std::array<SaveSlot::Validate, 3>{
      [](std::string_view b) { return DecodeInventory(b).ok(); }, [](std::string_view b) { return DecodeGarage(b).ok(); },
      [](std::string_view b) { return DecodeGameProgress(b).ok(); }};
  struct Old {
    fs::path path;
    std::optional<std::string> bytes;
  };
  std::vector<Old> written;
  for (int k = 0; k < 3; ++k) {
    if (!enc[k]) continue;
    fs::path path = dir / kFiles[k];
    std::error_code ec;
    Old old{path, fs::exists(path, ec) ? ReadFile(path, nrbf::Limits::kMaxInputBytes) : std::nullopt};
    SaveSlot slot(path, validators[static_cast<size_t>(k)]);
    FileResult res = slot.Save(enc[k]->bytes);
    if (!res) {
      err << "save write: " << res.error << "\n";
      // Put back what was already written, so the files stay as they were.
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (it->bytes) {
          FileResult back = WriteFileAtomic(it->path, *it->bytes);
          if (!back) err << "save write: could not restore " << it->path.string() << ": " << back.error << "\n";
        } else {
          fs::remove(it->path, ec);
        }
      }
      return 1;
    }
    written.push_back(std::move(old));
    out << "wrote " << path.string() << "\n";
  }
  return 0;
}

}  // namespace ts
