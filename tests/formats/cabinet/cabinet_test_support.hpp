// Helpers of the cabinet tests: a scratch folder, whole files, peer programs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno::cab_test {

class Scratch {
 public:
  Scratch() : path_(CreateUniqueTempFolder("cabtest")) {}
  ~Scratch() { RemoveFolderTree(path_, PrivateTempBase()); }
  std::string operator/(const std::string& name) const { return path_ + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
