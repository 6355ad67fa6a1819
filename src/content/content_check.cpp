/*
 * Runs the registered loaders in the order they were added and turns the first exception into a
 * line on `err` and exit code 1.
 */
#include "content/content_check.h"

#include <ostream>

#include "content/json_reader.h"

namespace ts {

void ContentChecks::Add(std::string name, std::function<void(const std::filesystem::path&)> run) {
  checks_.push_back({std::move(name), std::move(run)});
}

int ContentChecks::RunAll(const std::filesystem::path& contentDir, std::ostream& out, std::ostream& err) const {
  for (const auto& c : checks_) {
    try {
      c.run(contentDir);
    } catch (const ContentError& e) {
      // ContentError already names its file and path; since it derives from std::exception, its
      // handler has to come first.
      err << "content error: " << e.what() << "\n";
      return 1;
    } catch (const std::exception& e) {
      err << "content error in " << c.name << ": " << e.what() << "\n";
      return 1;
    }
    out << "ok " << c.name << "\n";
  }
  out << "content check passed (" << checks_.size() << " parts) in " << contentDir.string() << "\n";
  return 0;
}

}  // namespace ts
