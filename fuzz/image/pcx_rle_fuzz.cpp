/*
 * Unpacks fuzz input row by row with the PCX run-length decoder.
 */
#include "fuzz/image/rle_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarno::TPCXRLEDecoder decoder;
  quarno::FuzzRows(decoder, data, size);
  return 0;
}
