// Targa files of any header, colour map and packets.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/targa_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TTargaGraphic>(data, size);
}
