// Autodesk cells: header, palette and rows.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/autodesk_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TAutodeskGraphic>(data, size);
}
