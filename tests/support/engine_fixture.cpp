/*
 * Creates a uniquely named folder with mkdtemp and deletes it with its contents on destruction.
 */
#include "tests/support/engine_fixture.h"

#include <stdlib.h>

#include <string>

namespace ts::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "treadstorm-test-XXXXXX").string();
  char* p = mkdtemp(tmpl.data());
  if (!p) throw std::runtime_error("cannot create a temporary folder");
  path_ = p;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing here.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ts::testing
