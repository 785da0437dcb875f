/*
 * Unpacks fuzz rows as SGI run-length data, at 16 when the first byte is odd, otherwise 8.
 */
#include "fuzz/image/rle_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  quarno::TSGIRLEDecoder decoder((data[0] & 1) ? 16 : 8);
  quarno::FuzzRows(decoder, data + 1, size - 1);
  return 0;
}
