// The Photo-CD detail-row decoder over arbitrary tables and rows, with
// planes of exact size, so a residual written outside them is caught. The
// first byte picks the row length (8 to 2048), the second the row count.
#include <string>
#include <vector>

#include "platform/base/streams.hpp"
#include "viewers/image/pcd_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t row_length = 8u * (data[0] + 1u);
  const std::size_t rows = data[1] % 64 + 1;
  quarno::TStringStream stream(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  std::vector<std::uint8_t> luma(row_length * rows), chroma1(row_length * rows / 2), chroma2(row_length * rows / 2);
  quarno::TPCDDecoder decoder(stream);
  decoder.SetPlanes(luma, chroma1, chroma2);
  std::span<const std::uint8_t> none;
  std::span<std::uint8_t> nothing;
  decoder.Decode(none, nothing, static_cast<std::int32_t>(row_length), static_cast<std::int32_t>(rows));
  return 0;
}
