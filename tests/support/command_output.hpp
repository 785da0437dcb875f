// What a shell command (a peer's listing or extraction) writes to its standard
// output, for tests that check an archive through another program.
#pragma once

#include <cstdio>
#include <string>

namespace quarno::testing {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace quarno::testing
