#pragma once
// Running the treadstorm binary from a test: its command line, a window on a test X
// server, files written for a run, and the "RESULT KIND key=value ..." line a run ends
// with.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {

/// `ENV treadstorm ARGS` as a shell command (for Exec, or behind a pipe). ENV is put in
/// front as it is: `NAME=VALUE ...` or `env -u NAME ...`. The run never opens the
/// machine's sound device.
std::string Treadstorm(const std::string& args, const std::string& env = "");
/// Runs it; the output holds both streams.
ExecResult RunTreadstorm(const std::string& args, const std::string& env = "");
/// The ENV of a windowed run on the X server `display` (an XvfbServer's ":N").
std::string WindowEnv(const std::string& display);

/// The last "RESULT KIND ..." line of `out`, "" when there is none.
std::string ResultLine(const std::string& out, const std::string& kind);
/// Its key=value pairs, empty when there is no such line.
std::map<std::string, std::string> ResultKeys(const std::string& out, const std::string& kind);
/// One of them as a number; -99999 when it is missing.
double ResultNumber(const std::map<std::string, std::string>& keys, const std::string& key);

/// Writes `text` to `dir/name` and returns the path.
std::filesystem::path WriteText(const TempDir& dir, const std::string& name, const std::string& text);

/// A test whose runs share one temporary folder: files written into it, and runs on its
/// data folder `dir/data`.
class AppRunTest : public ::testing::Test {
 protected:
  /// `ENV treadstorm --data-dir DIR/data ARGS`: the output, and the exit code in `*code`.
  std::string Run(const std::string& args, int* code = nullptr, const std::string& env = "");
  std::filesystem::path File(const std::string& name, const std::string& text) { return WriteText(dir, name, text); }

  TempDir dir;
};

}  // namespace ts::testing
