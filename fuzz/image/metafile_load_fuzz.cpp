// Windows metafiles: the records libwmf plays, and the frame it sizes the
// drawing by.
#include "fuzz/image/load_fuzz.hpp"
#include "viewers/image/metafile_graphic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzLoad<quarno::TMetafile>(data, size);
}
