// libFuzzer caps its inputs at 4096 bytes (or the largest seed) unless a run says
// otherwise; the codec's dictionaries reach 64 KB, so the targets take inputs that
// run past the largest of them unless the run names its own -max_len.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

namespace quarno::lzh {

inline constexpr std::size_t kFuzzInputLimit = std::size_t{3} << 16;

inline void AllowLongerInputs(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  }
  static std::string flag;
  static std::vector<char*> arguments;
  flag = "-max_len=" + std::to_string(kFuzzInputLimit);
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, flag.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
}

inline Method MethodFromByte(std::uint8_t byte) {
  switch (byte % 3) {
    case 0:
      return Method::Lh5;
    case 1:
      return Method::Lh6;
    default:
      return Method::Lh7;
  }
}

}  // namespace quarno::lzh
