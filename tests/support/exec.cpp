/*
 * Runs a command through popen, reading its output to the end before pclose collects the status.
 */
#include "tests/support/exec.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace ts::testing {

ExecResult Exec(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  // A failed popen also gives -1, with the reason in out.
  if (!p) return {-1, "cannot run: " + cmd};
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace ts::testing
