// Folders, files and peer programs for the zip tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing_zip {

// The shared scratch folder and whole-file helpers, under the names the zip
// tests use.
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// Runs a shell command in `folder`; true when it exits with 0.
inline bool RunIn(const std::string& folder, const std::string& command) {
  std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

inline bool HavePeer(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quarno::testing_zip
