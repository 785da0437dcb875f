// CUT files from a stream (grey palette): sizes and packets.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/cut_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TCUTGraphic>(data, size);
}
