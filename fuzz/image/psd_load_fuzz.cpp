// Photoshop files: sections, count tables and channels.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/psd_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPSDGraphic>(data, size);
}
