// Windows bitmaps of any header, masks and rows: those packed by masks are
// read by the library itself, the rest by the toolkit's reader.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TBitmap>(data, size);
}
