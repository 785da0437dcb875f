// A stand-in back-end for the command-line tests: an "archive" is a text file,
// one member per line, "path\name=content". It lists, extracts (inside the
// target only), tests, adds (masks expanded by the engine's file search, so
// "*.*" takes what the engine finds) and makes a "self-extractor" (name.exe).
// Every call is recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ark_dir.hpp"

namespace quarno::testing {

using Members = std::vector<std::pair<std::string, std::string>>;

void WriteTextArchive(const std::string& path, const Members& members);
Members ReadTextArchive(const std::string& path);

struct TextArchiveCall {
  OperationType operation;
  std::vector<std::string> archives;  // the range's archive names
};
std::vector<TextArchiveCall>& TextArchiveCalls();

class TextArchiveAdapter : public TArchiveAdapter {
 public:
  explicit TextArchiveAdapter(bool result) : result_(result) {}
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  bool result_;
};

// Registers the adapter for the types while it lives; `result` is what every
// operation reports.
class ScopedTextArchive {
 public:
  ScopedTextArchive(std::initializer_list<SupportType> types, bool result = true,
                    const std::string& name = "text-archive");

 private:
  ScopedAdapterRegistration registration_;
};

}  // namespace quarno::testing
