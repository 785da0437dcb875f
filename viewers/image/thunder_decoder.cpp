/*
 * Unpacks rows of 4-bit pixels from codes whose top two bits choose the kind, each kind passing
 * its pixels through put, which keeps the last value for later runs and deltas to build on.
 */
#include "viewers/image/thunder_decoder.hpp"

#include <algorithm>

namespace quarno {

void TThunderDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                             std::int32_t PackedSize, std::int32_t UnpackedSize) {
  const std::size_t in_size = std::min<std::size_t>(Source.size(), static_cast<std::size_t>(std::max(PackedSize, 0)));
  const std::size_t out_size = std::min<std::size_t>(Target.size(), static_cast<std::size_t>(std::max(UnpackedSize, 0)));
  const std::size_t row_bytes = (std::size_t{Width} + 1) / 2;
  if (row_bytes == 0) return;
  // Entry 2 here and entry 4 below are skip codes, tested before the lookup, so their zeros are
  // fillers.
  static constexpr int kTwoBit[4] = {0, 1, 0, -1};
  static constexpr int kThreeBit[8] = {0, 1, 2, 3, 0, -3, -2, -1};
  std::size_t in = 0;
  for (std::size_t row = 0; row + row_bytes <= out_size && in < in_size; row += row_bytes) {
    std::uint8_t* out = Target.data() + row;
    std::fill(out, out + row_bytes, 0);
    unsigned last = 0;
    std::uint64_t count = 0;
    // Pixels past the row's end are dropped.
    auto put = [&](unsigned v) {
      // The mask makes deltas wrap within a nibble: 15 plus 1 gives 0, and 0 minus 1 gives 15.
      last = v & 0x0F;
      if (count < Width) out[count / 2] |= static_cast<std::uint8_t>(count % 2 ? last : last << 4);
      ++count;
    };
    // An odd row runs on to its padding pixel: at width 5 codes are read until six pixels have
    // come, and put drops the sixth.
    while (in < in_size && count < 2 * std::uint64_t{row_bytes}) {
      const std::uint8_t b = Source[in++];
      switch (b & 0xC0) {
        case 0x00:
          for (unsigned n = b & 0x3F; n > 0; --n) put(last);
          break;
        case 0x40:
          for (int shift : {4, 2, 0})
            if (const int d = (b >> shift) & 3; d != 2) put(static_cast<unsigned>(static_cast<int>(last) + kTwoBit[d]));
          break;
        case 0x80:
          for (int shift : {3, 0})
            if (const int d = (b >> shift) & 7; d != 4) put(static_cast<unsigned>(static_cast<int>(last) + kThreeBit[d]));
          break;
        default: put(b & 0x0F); break;
      }
    }
  }
}

}  // namespace quarno
