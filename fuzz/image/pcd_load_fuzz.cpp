// Photo-CD packs: header, rotation and cut-short pixel groups.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/pcd_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TPCDGraphic>(data, size);
}
