// RLA files: windows, offset tables and channel lengths.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/rla_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TRLAGraphic>(data, size);
}
