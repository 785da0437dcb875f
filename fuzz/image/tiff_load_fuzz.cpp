// TIFF files: directories, strips and every decoder behind them.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/tiff_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TTIFFGraphic>(data, size);
}
