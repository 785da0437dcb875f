// Whether a process has ended, for tests that start programs which start others.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/test_files.hpp"

namespace quarno::testing {

// True when the process is gone or only a zombie waiting for its parent.
inline bool ProcessEnded(pid_t pid) {
  std::string stat;
  try {
    stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return true;  // it went between opening its entry and reading it
  }
  if (stat.empty()) return true;
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

}  // namespace quarno::testing
