// Test data that is costly to make and the same for every test of a suite, made
// once per build folder and kept there. Each test runs in a program of its own,
// so a suite-wide setup would otherwise be paid once a test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "tests/support/build_paths.hpp"

namespace quarno::testing {

// The folder `name` under the build folder's test-fixtures, made by `make` when
// it is not there yet; empty when `make` fails. Tests running at once may each
// make it: every one fills a folder of its own, and the first to finish puts it
// in place with one rename, so no test ever sees a folder half made. `name`
// should change whenever what `make` writes would.
inline std::string SharedFixtureFolder(const std::string& name,
                                       const std::function<bool(const std::string& folder)>& make) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(ProgramFolder()).parent_path() / "test-fixtures";
  const fs::path ready = root / name;
  std::error_code error;
  if (!fs::is_directory(ready, error)) {
    const fs::path making = root / (name + ".making-" + std::to_string(getpid()));
    fs::remove_all(making, error);
    fs::create_directories(making, error);
    const bool made = !error && make(making.string() + "/");
    if (made) fs::rename(making, ready, error);  // fails where another test was first
    fs::remove_all(making, error);
  }
  return fs::is_directory(ready, error) ? ready.string() + "/" : std::string{};
}

}  // namespace quarno::testing
