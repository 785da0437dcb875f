// Portable maps of any kind, header and samples.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/ppm_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPPMGraphic>(data, size);
}
