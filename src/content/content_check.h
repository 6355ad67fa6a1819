#pragma once
// The list of content loaders that `treadstorm content check` runs. Each module adds its
// loader (in src/app/content_checks.cpp); a loader throws ContentError on the first
// problem.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ts {

struct ContentCheck {
  std::string name;
  std::function<void(const std::filesystem::path& contentDir)> run;
};

class ContentChecks {
 public:
  void Add(std::string name, std::function<void(const std::filesystem::path&)> run);
  /// Runs every check in order; stops at the first problem, printing it to `err`.
  /// Returns the process exit code (0 all good, 1 a content problem).
  int RunAll(const std::filesystem::path& contentDir, std::ostream& out, std::ostream& err) const;
  const std::vector<ContentCheck>& checks() const { return checks_; }

 private:
  std::vector<ContentCheck> checks_;
};

}  // namespace ts
