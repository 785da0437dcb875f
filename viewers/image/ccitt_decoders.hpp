// One-dimensional CCITT fax data of TIFF pictures into 1-bit rows: Modified
// Huffman (no end-of-line codes, rows on byte boundaries) and Group 3 with
// end-of-line codes. Two-dimensional rows are not decoded.
#pragma once

#include <array>
#include <vector>

#include "viewers/image/decoder.hpp"

namespace quarno {

class TCCITTDecoder : public TDecoder {
 public:
  // PackedSize counts input bytes, UnpackedSize output bytes (rows of
  // (Width + 7) / 8 bytes). Neither span is moved.
  TCCITTDecoder(std::uint32_t Options, bool SwapBits, bool WordAligned, std::uint32_t Width);

  struct Node {
    std::int32_t Child[2];  // 0: none (node 0 is the root)
    std::int32_t Value;     // run length, -1 end of line, -2 invalid
  };

 protected:
  // Sets up a Decode: zeroes the output, reverses bits when asked.
  void Start(std::span<const std::uint8_t> source, std::span<std::uint8_t> target, std::int32_t packed,
             std::int32_t unpacked);
  bool NextBit(bool& bit);
  void ConsumeBit();
  // The next bit to read, counted from the input's first bit.
  std::uint64_t BitPosition() const { return std::uint64_t{in_pos_} * 8 - bits_left_; }
  void SetBitPosition(std::uint64_t position) {
    in_pos_ = static_cast<std::size_t>((position + 7) / 8);
    bits_left_ = static_cast<std::uint8_t>(std::uint64_t{in_pos_} * 8 - position);
    bytes_left_ = static_cast<std::int64_t>(in_.size() - in_pos_);
    if (bits_left_ > 0) {
      current_ = in_[in_pos_ - 1];
      mask_ = static_cast<std::uint8_t>(0x80u >> (8 - bits_left_));
    }
  }
  bool InputLeft() const { return bytes_left_ > 0 || bits_left_ > 0; }
  // A run in the current colour's tree: its length, -1 or -2; 0 for a
  // pattern with no code.
  std::int32_t FindRun();
  void WriteRun(std::uint32_t length);
  void EndRow(bool drop_input_bits);
  bool OutputFull() const { return out_pos_ >= out_.size(); }
  bool RowDone() const { return row_pixels_left_ == 0; }

  std::uint32_t Options;
  bool IsWhite = true;
  bool SwapBits;
  bool WordAligned;
  std::uint32_t Width;

 private:
  std::vector<std::uint8_t> swapped_;
  std::span<const std::uint8_t> in_;
  std::size_t in_pos_ = 0;
  std::int64_t bytes_left_ = 0;
  std::uint8_t bits_left_ = 0;
  std::uint8_t mask_ = 0;
  std::uint8_t current_ = 0;
  std::span<std::uint8_t> out_;
  std::size_t out_pos_ = 0;
  std::size_t row_start_ = 0;
  std::uint8_t free_bits_ = 8;
  std::uint32_t row_pixels_left_ = 0;
};

class TCCITTFax3Decoder : public TCCITTDecoder {
 public:
  using TCCITTDecoder::TCCITTDecoder;
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

class TCCITTMHDecoder : public TCCITTDecoder {
 public:
  using TCCITTDecoder::TCCITTDecoder;
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

}  // namespace quarno
