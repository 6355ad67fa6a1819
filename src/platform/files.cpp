/*
 * Picks the data folder, replaces files whole, reads them under a size cap and keeps a folder for
 * one process. A write goes to a temporary file beside the target and takes the target's name only
 * after every byte is written and flushed. Failures come back as values with a message, usually
 * built from errno, so the text must be made before cleanup calls can change it. The lock lives as
 * long as its open descriptor, which the destructor closes last.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The first Hook() tests for an unset hook, because calling an empty std::function throws.
bool Faulted(WriteStep step, const fs::path& target) { return Hook() && Hook()(step, target); }

std::string ErrnoText(const char* what, const fs::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

}  // namespace

fs::path ResolveDataDir(const std::optional<std::string>& flagValue) {
  // An empty flag or variable counts as not given, so the search moves on to the next source.
  if (flagValue && !flagValue->empty()) return fs::path(*flagValue);
  if (const char* env = std::getenv(kDataDirEnv); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "treadstorm";
  const char* home = std::getenv("HOME");
  // Without HOME the result is relative to the working directory: ./.local/share/treadstorm.
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "treadstorm";
}

void SetWriteFaultHook(WriteFaultHook hook) { Hook() = std::move(hook); }

FileResult WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, the open below fails
  // and reports it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // Unique temporary name in the same folder so the rename stays on one file system.
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(rng() % 1000000000ull);

  if (Faulted(WriteStep::Open, path)) return FileResult::Fail("cannot create " + tmp.string() + ": injected fault");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileResult::Fail(ErrnoText("cannot create", tmp));

  // Callers build the message before this runs, so it describes the failed call and not the close
  // or remove.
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
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round sends 6 from offset
    // 4.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrnoText("cannot write", tmp));
    }
    done += static_cast<size_t>(n);
  }
  if (Faulted(WriteStep::Flush, path)) return fail("cannot flush " + tmp.string() + ": injected fault");
  // Flushing comes before the rename, or a crash could leave the final name on data that never
  // reached the disk.
  if (::fsync(fd) != 0) return fail(ErrnoText("cannot flush", tmp));
  // This path does not use fail(), which would close the descriptor a second time.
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

std::optional<std::string> ReadFileCapped(const fs::path& path, std::uintmax_t maxBytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("it is a directory, not a file");
  }
  auto tooLarge = [&] { return "it is larger than " + std::to_string(maxBytes) + " bytes, more than such a file can be"; };
  // Only a regular file's size is trusted for this early refusal; if fstat failed, the zeroed st
  // skips it and the loop enforces the cap.
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail(tooLarge());
  }
  // Read in chunks up to the cap: the size of a pipe, a device or a growing file is
  // not known in advance.
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = std::strerror(errno);
      ::close(fd);
      return fail(errno == EISDIR ? "it is a directory, not a file" : why);
    }
    if (n == 0) break;
    // Checked before appending, so the result never exceeds the cap. With a cap of 100000, a first
    // chunk of 65536 fits and a second full one would make 131072 and is refused; exactly 100000
    // passes.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return fail(tooLarge());
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

std::optional<std::string> ReadFile(const fs::path& path, std::uintmax_t maxBytes) { return ReadFileCapped(path, maxBytes, nullptr); }

// ---------------------------------------------------------------- the data folder lock

DataDirLock::~DataDirLock() {
  if (fd_ < 0) return;
  if (!madeDir_.empty()) {
    // A folder made for the lock alone (the run wrote nothing there) goes again.
    std::error_code ec;
    int entries = 0;
    for (fs::directory_iterator it(madeDir_, ec), end; !ec && it != end; it.increment(ec)) ++entries;
    // The one entry is expected to be the lock file; a second entry keeps the folder. Parent
    // folders made along with it stay.
    if (!ec && entries == 1) {
      fs::remove(madeDir_ / kLockFileName, ec);
      fs::remove(madeDir_, ec);
    }
  }
  ::close(fd_);  // closing the descriptor releases the lock
}

DataDirLock::Result DataDirLock::Acquire(const fs::path& dir, const std::string& what, std::string* message) {
  std::error_code ec;
  // Asked before create_directories, after which the answer would no longer tell who made the
  // folder.
  const bool existed = fs::exists(dir, ec);
  fs::create_directories(dir, ec);
  const fs::path file = dir / kLockFileName;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *message = ErrnoText("cannot open the lock file", file);
    return Result::Error;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved now because the pread and close below may overwrite errno.
    const int e = errno;
    std::string holder;
    char buf[512];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) holder.assign(buf, static_cast<size_t>(n));
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
    // Bytes outside printable ASCII become '?', so the file's content cannot put control
    // characters into the message.
    for (char& c : holder)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    ::close(fd);
    if (e != EWOULDBLOCK) {
      *message = "cannot lock " + file.string() + ": " + std::strerror(e);
      return Result::Error;
    }
    *message = "the data folder " + dir.string() + " is in use by " + (holder.empty() ? std::string("another process") : holder);
    return Result::Busy;
  }
  // Who holds it, for the message of a second process. The file is never replaced (the
  // lock is on this file), only rewritten.
  const std::string note = "process " + std::to_string(::getpid()) + " (" + what + ")\n";
  // Emptied first, so a shorter note leaves no tail of a longer old one.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, note.data(), note.size(), 0) < 0) {
    // The lock holds all the same; only the note is missing.
  }
  // Set only on success, so after Busy or Error the destructor closes and removes nothing.
  fd_ = fd;
  if (!existed) madeDir_ = dir;
  return Result::Locked;
}

}  // namespace ts
