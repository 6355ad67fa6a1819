#pragma once
// Runs a shell command for a test and collects its exit code and combined output.
#include <string>

namespace ts::testing {

struct ExecResult {
  int code;  // -1 when it did not exit normally
  std::string out;
};

ExecResult Exec(const std::string& cmd);

}  // namespace ts::testing
