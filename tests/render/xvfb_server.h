#pragma once
// A private X server (Xvfb) for tests that need a window: started on a free display
// number it picks itself (-displayfd), stopped on destruction. `error()` says why when it
// could not start, so a test can skip with the reason.
#include <string>

#include <sys/types.h>

namespace ts::testing {

class XvfbServer {
 public:
  XvfbServer(int width = 1280, int height = 720);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return !display_.empty(); }
  /// ":N" when running.
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace ts::testing
