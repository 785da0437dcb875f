/*
 * Holds the coder's out-of-line parts: closing a stream, priming the decoder's value and the
 * throws for corrupt input.
 */
#include "formats/blocksort/ari_coder.hpp"

#include "formats/blocksort/blocksort_errors.hpp"

namespace quarno {

void TBitReader::ThrowPastTheEnd() {
  throw EBlockCorrupt("Too many bytes read in bit mode.");
}

void TStrucAriEncoder::Finish() {
  // At least one opposite bit must follow: 01 names 0x4000, 10 names 0x8000, and either lies
  // within low..high.
  ++pending_;
  const unsigned bit = low_ < ari::kFirstQuarter ? 0 : 1;
  bits_.PutBits(bit, 1);
  bits_.PutRepeated(bit ^ 1u, pending_);
  pending_ = 0;
  bits_.Flush();
}

void TStrucAriDecoder::ThrowInvalidSymbol() {
  throw EBlockCorrupt("Invalid symbol in block stream.");
}

TStrucAriDecoder::TStrucAriDecoder(const uint8_t* data, size_t size) : bits_(data, size) {
  value_ = bits_.GetBits(16);
}

}  // namespace quarno
