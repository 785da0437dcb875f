#include "viewers/image/pcd_decoder.hpp"

#include <algorithm>

namespace quarno {

void TPCDDecoder::SetPlanes(std::span<std::uint8_t> Luma, std::span<std::uint8_t> Chroma1,
                            std::span<std::uint8_t> Chroma2) {
  planes_ = {Luma, Chroma1, Chroma2};
}

std::uint8_t TPCDDecoder::NextByte() {
  if (buffer_pos_ >= buffer_fill_) {
    const std::int64_t got = stream_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
    buffer_fill_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    buffer_pos_ = 0;
    if (buffer_fill_ == 0) {
      exhausted_ = true;
      return 0;
    }
  }
  return buffer_[buffer_pos_++];
}

// Keeps at least 25 bits in the window while the stream has bytes; answers
// false once it has run dry and the window is empty.
bool TPCDDecoder::Fill() {
  while (bits_ < 25 && !exhausted_) {
    const std::uint8_t b = NextByte();
    if (exhausted_) break;
    window_ |= std::uint32_t{b} << (24 - bits_);
    bits_ += 8;
  }
  return bits_ > 0;
}

void TPCDDecoder::Skip(int bits) {
  bits = std::min(bits, bits_);
  window_ = bits >= 32 ? 0 : window_ << bits;
  bits_ -= bits;
  Fill();
}

bool TPCDDecoder::Synchronise() {
  Fill();
  while (bits_ >= 24 && (window_ & 0x00FFF000u) != 0x00FFF000u) Skip(8);
  while (bits_ >= 24 && (window_ >> 8) != 0xFFFFFEu) Skip(1);
  return bits_ >= 24;
}

void TPCDDecoder::Decode(std::span<const std::uint8_t>&, std::span<std::uint8_t>&, std::int32_t PackedSize,
                         std::int32_t UnpackedSize) {
  if (PackedSize <= 0) return;
  const auto row_length = static_cast<std::size_t>(PackedSize);
  // The tables: one, or three when rows are long.
  std::vector<std::vector<Entry>> tables(row_length > 1536 ? 3 : 1);
  for (auto& table : tables) {
    const unsigned count = NextByte() + 1u;
    for (unsigned i = 0; i < count && !exhausted_; ++i) {
      const unsigned length = NextByte() + 1u;
      const std::uint32_t code = (std::uint32_t{NextByte()} << 8) | NextByte();
      const auto delta = static_cast<std::int8_t>(NextByte());
      if (length > 16) return;  // a damaged table ends decoding quietly
      table.push_back({static_cast<std::uint8_t>(length), code << 16, ~0u << (32 - length), delta});
    }
  }
  if (exhausted_) return;
  window_ = 0;
  bits_ = 0;
  if (!Synchronise()) return;
  while (bits_ >= 24) {
    Skip(16);
    const std::uint32_t row = (window_ >> 9) & 0x1FFF;
    if (static_cast<std::int32_t>(row) == UnpackedSize) return;
    Skip(8);
    const unsigned plane = window_ >> 30;
    Skip(16);
    if (plane == 1) return;  // not a detail row of ours: stop without a word
    const unsigned index = plane == 0 ? 0 : plane - 1;
    const std::size_t target_row = plane == 0 ? row : row / 2;
    std::span<std::uint8_t> target = planes_[index];
    // Rows past the plane, or a table that is not there: find the next row.
    const bool usable = index < tables.size() && (target_row + 1) * row_length <= target.size();
    if (!usable) {
      if (!Synchronise()) return;
      continue;
    }
    std::uint8_t* pixel = target.data() + target_row * row_length;
    std::size_t x = 0;
    const auto& table = tables[index];
    while (bits_ >= 24 && (window_ >> 8) != 0xFFFFFEu) {
      const auto it = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return (window_ & e.Mask) == e.Code; });
      if (it == table.end()) {
        // No code matches: drop a bit and look again.
        Skip(1);
        continue;
      }
      if (x < row_length) pixel[x] = static_cast<std::uint8_t>(std::clamp(pixel[x] + it->Delta, 0, 255));
      ++x;
      Skip(it->Length);
    }
  }
}

}  // namespace quarno
