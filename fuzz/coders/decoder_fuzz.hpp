// Feeds fuzz input to a decoder in pieces whose size the first byte picks.
// Coding errors are expected; crashes, over-reads and other exceptions are not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/coders/enc_coder.hpp"

namespace quarno {

template <class Decoder>
int FuzzDecoder(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = static_cast<size_t>(data[0]) + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  Decoder decoder;
  if (data[0] & 1) decoder.SetBufferSize(static_cast<int>(piece));
  try {
    for (size_t pos = 0; pos < input.size(); pos += piece) {
      decoder.ProcessString(input.substr(pos, piece));
      while (!decoder.TakeNotification().empty()) {
      }
    }
    decoder.FinishInput();
    // The listing adapter finishes more than once.
    decoder.FinishInput();
  } catch (const EIdException&) {
  }
  return 0;
}

}  // namespace quarno
