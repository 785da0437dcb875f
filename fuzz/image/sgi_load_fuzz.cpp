// SGI files: offset and length tables, plain and packed rows.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/sgi_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TSGIGraphic>(data, size);
}
