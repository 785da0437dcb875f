// libFuzzer caps its inputs at 4096 bytes (or the largest seed) unless a run
// says otherwise. A target whose reader only shows its paths on larger inputs (a
// whole block, a whole dictionary) asks for them here, unless the run names its
// own -max_len.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

inline void AllowInputsUpTo(int* argc, char*** argv, std::size_t length) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  }
  static std::string flag;
  static std::vector<char*> arguments;
  flag = "-max_len=" + std::to_string(length);
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, flag.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
}
