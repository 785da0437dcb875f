// Feeds fuzz input to a run-length decoder row by row. The first two bytes
// pick the row size (1..256) and the row count (1..16); the rest is the
// packed data. Each row gets a buffer of exactly its size, so the sanitizer
// sees any byte written or read outside the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

inline void FuzzRows(TDecoder& decoder, const std::uint8_t* data, std::size_t size, int unpacked_unit = 1) {
  if (size < 2) return;
  const std::size_t row_size = std::size_t{data[0]} + 1;
  const int rows = (data[1] & 15) + 1;
  std::vector<std::uint8_t> packed(data + 2, data + size);
  std::span<const std::uint8_t> source(packed);
  decoder.DecodeInit();
  for (int r = 0; r < rows; ++r) {
    auto row = std::make_unique<std::uint8_t[]>(row_size);
    std::span<std::uint8_t> target(row.get(), row_size);
    const auto before = source.size();
    decoder.Decode(source, target, static_cast<std::int32_t>(source.size()),
                   static_cast<std::int32_t>(row_size / unpacked_unit + 3));
    // Decoders that leave Source alone are given the rest past one row's worth.
    if (source.size() == before) source = source.subspan(std::min(source.size(), row_size / 2));
  }
  decoder.DecodeEnd();
}

}  // namespace quarno
