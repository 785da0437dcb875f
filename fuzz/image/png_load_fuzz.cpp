// PNG files: chunk lengths, CRCs, palettes, filters and Adam7 passes.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/png_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPNGGraphic>(data, size);
}
