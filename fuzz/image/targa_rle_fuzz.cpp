// Decodes the input at a depth its first byte picks, then encodes the
// decoded pixels and checks that decoding them again gives them back.
#include <cstdlib>
#include <cstring>

#include "fuzz/image/rle_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kDepths[] = {8, 15, 16, 24, 32, 12};
  const int depth = kDepths[data[0] % 6];
  quarno::TTargaRLEDecoder decoder(depth);
  quarno::FuzzRows(decoder, data + 1, size - 1, depth == 8 ? 1 : (depth + 1) / 8);

  const std::size_t ps = static_cast<std::size_t>((depth + 1) / 8);
  if (ps == 0 || depth == 12) return 0;
  const auto count = static_cast<std::uint32_t>((size - 1) / ps);
  std::vector<std::uint8_t> packed(decoder.MaxEncodedSize(count));
  std::uint32_t stored = 0;
  decoder.Encode({data + 1, size - 1}, packed, count, stored);
  std::vector<std::uint8_t> again(count * ps);
  std::span<const std::uint8_t> source(packed.data(), stored);
  std::span<std::uint8_t> target(again);
  decoder.DecodeInit();
  decoder.Decode(source, target, static_cast<std::int32_t>(stored), static_cast<std::int32_t>(count));
  if (!again.empty() && std::memcmp(again.data(), data + 1, again.size()) != 0) std::abort();
  return 0;
}
