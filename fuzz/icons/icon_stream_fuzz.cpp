// Icon files of any shape: every wanted colour count the displays can ask for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/furniture/icon_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (unsigned wanted : {0u, 16u, 256u}) {
    quarno::IconImage image;
    std::string error;
    if (quarno::DecodeIconStream(data, size, wanted, image, error) && image.Color.isNull()) {
      __builtin_trap();  // success must come with a picture
    }
  }
  return 0;
}
