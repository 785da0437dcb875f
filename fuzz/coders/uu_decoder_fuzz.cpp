/*
 * Runs the UU decoder over fuzz input through the shared FuzzDecoder.
 */
#include "formats/coders/uu_coder.hpp"
#include "fuzz/coders/decoder_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quarno::FuzzDecoder<quarno::TEncUUDecoder>(data, size);
}
