// EPS files with a TIFF preview at any offset.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/tiff_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TEPSGraphic>(data, size);
}
