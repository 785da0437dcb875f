// PCX files of any header, planes and packets.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/pcx_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPCXGraphic>(data, size);
}
