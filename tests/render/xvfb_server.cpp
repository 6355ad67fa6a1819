/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * finds the program, forks, and blocks until the number arrives or the wait fails, so a
 * constructed object has either a display or an error. The destructor stops and reaps the child,
 * using pid_ to tell whether there is one.
 */
#include "tests/render/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace ts::testing {

namespace {
// Returns the first executable match in PATH order, or an empty string when there is none.
std::string FindInPath(const char* exe) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::filesystem::path p = std::filesystem::path(dir) / exe;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}
}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  std::string exe = FindInPath("Xvfb");
  if (exe.empty()) {
    error_ = "Xvfb is not installed (scripts/setup.sh installs it)";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 as soon as the child dies, instead of poll
  // waiting out its limit.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not start (no display number within 10 s)";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // The child is already reaped, so the destructor must not signal this pid again.
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace ts::testing
