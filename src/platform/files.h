#pragma once
// The data folder and safe file writes. Every file the game writes goes through
// WriteFileAtomic: a temporary file in the same folder, flushed, then renamed over the
// old one, so a crash mid-write leaves the previous file intact.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

namespace fs = std::filesystem;

/// Environment variable that overrides the data folder (below --data-dir).
inline constexpr const char* kDataDirEnv = "TREADSTORM_DATA_DIR";

/// Resolves the data folder: the flag value if given, else $TREADSTORM_DATA_DIR, else
/// $XDG_DATA_HOME/treadstorm, else ~/.local/share/treadstorm.
fs::path ResolveDataDir(const std::optional<std::string>& flagValue);

struct FileResult {
  bool ok = true;
  std::string error;  // empty when ok
  explicit operator bool() const { return ok; }
  static FileResult Fail(std::string e) { return {false, std::move(e)}; }
};

/// The steps of an atomic write, for fault injection in tests.
enum class WriteStep { Open, Write, Flush, Rename };

/// Test hook: when set and it returns true for a step, that step fails as if the disk
/// did. Production code never sets it.
using WriteFaultHook = std::function<bool(WriteStep, const fs::path& target)>;
void SetWriteFaultHook(WriteFaultHook hook);

/// Writes `bytes` to `path` atomically (creating the folder). On failure the old file is
/// untouched and the temporary file removed.
FileResult WriteFileAtomic(const fs::path& path, std::string_view bytes);

/// Reads a whole file of at most `maxBytes`, in chunks, so the cap holds for a pipe or a
/// device whose size is not known too; nullopt when it cannot be opened or read, is a
/// directory or is over the cap (`error`, when given, says which).
std::optional<std::string> ReadFileCapped(const fs::path& path, std::uintmax_t maxBytes, std::string* error);
/// The same without the reason.
std::optional<std::string> ReadFile(const fs::path& path, std::uintmax_t maxBytes = 256u << 20);

/// The exclusive lock of a data folder: one process at a time writes its profile. An
/// flock(2) on "treadstorm.lock" in the folder, held while this object lives (the kernel
/// drops it when the process ends, however it ends); the file names the holder.
class DataDirLock {
 public:
  static constexpr const char* kLockFileName = "treadstorm.lock";
  enum class Result { Locked, Busy, Error };
  DataDirLock() = default;
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;
  /// Takes the lock without waiting (creating the folder); `what` names this process
  /// for others (e.g. "treadstorm battle"). Busy: another process holds it and
  /// `message` names it; Error: the lock file cannot be made (`message` says why).
  Result Acquire(const fs::path& dir, const std::string& what, std::string* message);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  fs::path madeDir_;  // made by Acquire
};

}  // namespace ts
