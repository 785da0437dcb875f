#pragma once
// The plain, readable decoder of -lh5-, -lh6- and -lh7- streams. It checks every code,
// count and distance against the buffers, so it also serves as the oracle the fuzz
// targets compare the encoder with.

#include <cstddef>
#include <cstdint>

#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

namespace quarno::lzh {

// Decodes exactly `original_size` bytes; false on malformed or short input (never reads
// or writes out of bounds, never trusts a count in the stream).
bool Decode(Method method, const std::uint8_t* packed, std::size_t packed_size,
            std::uint64_t original_size, const Sink& sink);

}  // namespace quarno::lzh
