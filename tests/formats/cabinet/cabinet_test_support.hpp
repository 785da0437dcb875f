// Helpers of the cabinet tests: sample data and peer programs, with the shared
// scratch folder and whole-file helpers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "tests/support/noise_bytes.hpp"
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
  for (size_t i = 0; i < size / 2; ++i)
    data += "the quick brown fox jumps over the lazy dog\n"[i % 44];
  return data + testing::NoiseBytes(size - size / 2, seed * 2654435761u + 1);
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
