// Paint Shop Pro files: blocks, layers and channels in every compression.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/psp_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPSPGraphic>(data, size);
}
