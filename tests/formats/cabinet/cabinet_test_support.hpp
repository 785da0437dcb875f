// Helpers of the cabinet tests: sample data and peer programs, with the shared
// scratch folder and whole-file helpers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::cab_test {

using testing::ScratchFolder;
using testing::ReadFile;
using testing::WriteFile;

// Text that compresses, followed by bytes that do not.
inline std::string SampleData(size_t size, unsigned seed) {
  std::string data;
  data.reserve(size);
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    if (i < size / 2) {
      data += "the quick brown fox jumps over the lazy dog\n"[i % 44];
    } else {
      x = x * 1103515245u + 12345u;
      data += static_cast<char>(x >> 16);
    }
  }
  return data;
}

inline bool HaveProgram(const std::string& name) { return !FindProgram(name).empty(); }

inline ProcessResult RunPeer(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder = {}) {
  ProcessOptions options;
  options.output = OutputMode::kCaptureMerged;
  options.working_folder = folder;
  return RunProcess(program, args, options);
}

}  // namespace quarno::cab_test
