#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace ts {
namespace {

WriteFaultHook& Hook() {
  static WriteFaultHook hook;
  return hook;
}

bool Faulted(WriteStep step, const fs::path& target) { return Hook() && Hook()(step, target); }

std::string ErrnoText(const char* what, const fs::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

}  // namespace

fs::path ResolveDataDir(const std::optional<std::string>& flagValue) {
  if (flagValue && !flagValue->empty()) return fs::path(*flagValue);
  if (const char* env = std::getenv(kDataDirEnv); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "treadstorm";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "treadstorm";
}

void SetWriteFaultHook(WriteFaultHook hook) { Hook() = std::move(hook); }

FileResult WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // Unique temporary name in the same folder so the rename stays on one file system.
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(rng() % 1000000000ull);

  if (Faulted(WriteStep::Open, path)) return FileResult::Fail("cannot create " + tmp.string() + ": injected fault");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileResult::Fail(ErrnoText("cannot create", tmp));

  auto fail = [&](std::string msg) {
    ::close(fd);
    fs::remove(tmp, ec);
    return FileResult::Fail(std::move(msg));
  };

  if (Faulted(WriteStep::Write, path)) {
    // A short write: part of the data reaches the temporary file only.
    (void)!::write(fd, bytes.data(), bytes.size() / 2);
    return fail("cannot write " + tmp.string() + ": injected fault");
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrnoText("cannot write", tmp));
    }
    done += static_cast<size_t>(n);
  }
  if (Faulted(WriteStep::Flush, path)) return fail("cannot flush " + tmp.string() + ": injected fault");
  if (::fsync(fd) != 0) return fail(ErrnoText("cannot flush", tmp));
  if (::close(fd) != 0) {
    fs::remove(tmp, ec);
    return FileResult::Fail(ErrnoText("cannot close", tmp));
  }
  if (Faulted(WriteStep::Rename, path)) {
    fs::remove(tmp, ec);
    return FileResult::Fail("cannot rename " + tmp.string() + ": injected fault");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string msg = ErrnoText("cannot rename onto", path);
    fs::remove(tmp, ec);
    return FileResult::Fail(msg);
  }
  return {};
}

std::optional<std::string> ReadFile(const fs::path& path, std::uintmax_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (!ec && size > maxBytes) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace ts
