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

/// Reads a whole file; nullopt when it cannot be opened. `maxBytes` guards against
/// reading something absurd by mistake.
std::optional<std::string> ReadFile(const fs::path& path, std::uintmax_t maxBytes = 256u << 20);

}  // namespace ts
