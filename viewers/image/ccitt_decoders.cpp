#include "viewers/image/ccitt_decoders.hpp"

#include <algorithm>
#include <cstring>

#include "viewers/image/sample_helpers.hpp"

namespace quarno {

namespace {

// The Modified Huffman code words: terminating codes for runs 0 to 63, then
// make-up codes for 64, 128, ... 1728.
constexpr const char* kWhiteCodes[] = {
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100", "00111", "01000",
    "001000", "000011", "110100", "110101", "101010", "101011", "0100111", "0001100", "0001000", "0010111",
    "0000011", "0000100", "0101000", "0101011", "0010011", "0100100", "0011000", "00000010", "00000011",
    "00011010", "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000", "01011001", "01011010",
    "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
    // make-up
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101", "01101000",
    "01100111", "011001100", "011001101", "011010010", "011010011", "011010100", "011010101", "011010110",
    "011010111", "011011000", "011011001", "011011010", "011011011", "010011000", "010011001", "010011010",
    "011000", "010011011"};

constexpr const char* kBlackCodes[] = {
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100", "0000100", "0000101",
    "0000111", "00000100", "00000111", "000011000", "0000010111", "0000011000", "0000001000", "00001100111",
    "00001101000", "00001101100", "00000110111", "00000101000", "00000010111", "00000011000", "000011001010",
    "000011001011", "000011001100", "000011001101", "000001101000", "000001101001", "000001101010",
    "000001101011", "000011010010", "000011010011", "000011010100", "000011010101", "000011010110",
    "000011010111", "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101", "000001010010",
    "000001010011", "000000100100", "000000110111", "000000111000", "000000100111", "000000101000",
    "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111",
    // make-up
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011", "000000110100",
    "000000110101", "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Make-up codes 1792 to 2560, the same for both colours.
constexpr const char* kSharedMakeUp[] = {"00000001000",  "00000001100",  "00000001101",  "000000010010",
                                         "000000010011", "000000010100", "000000010101", "000000010110",
                                         "000000010111", "000000011100", "000000011101", "000000011110",
                                         "000000011111"};

using Tree = std::vector<TCCITTDecoder::Node>;

void Insert(Tree& tree, const char* code, std::int32_t value) {
  std::size_t node = 0;
  for (const char* c = code; *c; ++c) {
    const int bit = *c - '0';
    if (tree[node].Child[bit] == 0) {
      tree.push_back({{0, 0}, 0});
      tree[node].Child[bit] = static_cast<std::int32_t>(tree.size() - 1);
    }
    node = static_cast<std::size_t>(tree[node].Child[bit]);
  }
  tree[node].Value = value;
}

Tree BuildTree(const char* const (&codes)[91]) {
  Tree tree{{{0, 0}, 0}};
  for (int i = 0; i < 64; ++i) Insert(tree, codes[i], i);
  for (int i = 64; i < 91; ++i) Insert(tree, codes[i], (i - 63) * 64);
  for (int i = 0; i < 13; ++i) Insert(tree, kSharedMakeUp[i], 1792 + 64 * i);
  Insert(tree, "000000000001", -1);
  for (const char* invalid : {"000000001", "0000000001", "00000000001", "000000000000"}) Insert(tree, invalid, -2);
  return tree;
}

const Tree& WhiteTree() {
  static const Tree tree = BuildTree(kWhiteCodes);
  return tree;
}

const Tree& BlackTree() {
  static const Tree tree = BuildTree(kBlackCodes);
  return tree;
}

// A code walk from the root over the next kPeekBits bits, found in one look:
// how many bits the walk takes and the value of the node it stops at. The
// walk reads one bit past its code (the bit with no child), so a table walk
// needs that many bits left; kNoStop marks a window the walk does not end in.
constexpr int kPeekBits = 14;
constexpr std::uint8_t kNoStop = 0xFF;
struct Step {
  std::int16_t value;
  std::uint8_t length;
};
using StepTable = std::vector<Step>;

StepTable BuildSteps(const Tree& tree) {
  StepTable steps(std::size_t{1} << kPeekBits, Step{0, kNoStop});
  for (std::uint32_t window = 0; window < steps.size(); ++window) {
    std::size_t node = 0;
    for (int taken = 0; taken < kPeekBits; ++taken) {
      const int bit = (window >> (kPeekBits - 1 - taken)) & 1;
      const std::int32_t child = tree[node].Child[bit];
      if (child == 0) {
        steps[window] = {static_cast<std::int16_t>(tree[node].Value), static_cast<std::uint8_t>(taken)};
        break;
      }
      node = static_cast<std::size_t>(child);
    }
  }
  return steps;
}

const StepTable& WhiteSteps() {
  static const StepTable steps = BuildSteps(WhiteTree());
  return steps;
}

const StepTable& BlackSteps() {
  static const StepTable steps = BuildSteps(BlackTree());
  return steps;
}

}  // namespace

TCCITTDecoder::TCCITTDecoder(std::uint32_t Options, bool SwapBits, bool WordAligned, std::uint32_t Width)
    : Options(Options), SwapBits(SwapBits), WordAligned(WordAligned), Width(Width) {
  WhiteSteps();
  BlackSteps();
}

void TCCITTDecoder::Start(std::span<const std::uint8_t> source, std::span<std::uint8_t> target,
                          std::int32_t packed, std::int32_t unpacked) {
  // Sizes from the caller never reach past its buffers.
  const auto in_size = std::min<std::size_t>(source.size(), static_cast<std::size_t>(std::max(packed, 0)));
  const auto out_size = std::min<std::size_t>(target.size(), static_cast<std::size_t>(std::max(unpacked, 0)));
  in_ = source.first(in_size);
  if (SwapBits) {
    // Reversed on a copy: the caller's bytes are its own.
    swapped_.assign(in_.begin(), in_.end());
    ReverseBits(swapped_);
    in_ = swapped_;
  }
  out_ = target.first(out_size);
  std::fill(out_.begin(), out_.end(), 0);
  in_pos_ = 0;
  bytes_left_ = static_cast<std::int64_t>(in_.size());
  bits_left_ = 0;
  out_pos_ = row_start_ = 0;
  free_bits_ = 8;
  row_pixels_left_ = Width;
  IsWhite = true;
}

bool TCCITTDecoder::NextBit(bool& bit) {
  if (bits_left_ == 0) {
    if (bytes_left_ <= 0) return false;
    --bytes_left_;
    current_ = in_[in_pos_++];
    mask_ = 0x80;
    bits_left_ = 8;
  }
  bit = current_ & mask_;
  return true;
}

void TCCITTDecoder::ConsumeBit() {
  mask_ >>= 1;
  --bits_left_;
}

std::int32_t TCCITTDecoder::FindRun() {
  const Tree& tree = IsWhite ? WhiteTree() : BlackTree();
  const StepTable& steps = IsWhite ? WhiteSteps() : BlackSteps();
  std::int32_t total = 0;
  // Whole codes by table while the input holds a full window; the last
  // bits go one at a time, where running out ends the walk.
  const std::uint8_t* data = in_.data();
  const std::size_t size = in_.size();
  const std::uint64_t end = std::uint64_t{size} * 8, from = BitPosition();
  std::uint64_t at = from;
  while (end - at >= kPeekBits) {
    const std::size_t byte = static_cast<std::size_t>(at >> 3);
    std::uint32_t window = (std::uint32_t{data[byte]} << 16) | (std::uint32_t{data[byte + 1]} << 8);
    if (byte + 2 < size) window |= data[byte + 2];
    const Step step = steps[(window >> (24 - kPeekBits - (at & 7))) & ((1u << kPeekBits) - 1)];
    if (step.length == kNoStop) break;
    at += step.length;
    if (step.value < 64) {
      SetBitPosition(at);
      return total + step.value;
    }
    total += step.value;
  }
  if (at != from) SetBitPosition(at);
  std::size_t node = 0;
  bool bit = false;
  while (NextBit(bit)) {
    const std::int32_t child = tree[node].Child[bit];
    if (child != 0) {
      node = static_cast<std::size_t>(child);
      ConsumeBit();
      continue;
    }
    const std::int32_t value = tree[node].Value;
    if (value < 64) return total + value;
    total += value;
    // A make-up code: the next code starts with the current bit.
    node = static_cast<std::size_t>(tree[0].Child[bit]);
    ConsumeBit();
  }
  // The input ended: a code that took its very last bit is still whole
  // (the walk above only learns that from the bit after it).
  const Node& last = tree[node];
  if (node != 0 && last.Child[0] == 0 && last.Child[1] == 0) return total + last.Value;
  return total;
}

void TCCITTDecoder::WriteRun(std::uint32_t length) {
  // A run never passes the row's end, nor the output's.
  std::uint32_t n = std::min(length, row_pixels_left_);
  row_pixels_left_ -= n;
  const bool black = !IsWhite;
  while (n > 0 && out_pos_ < out_.size()) {
    if (free_bits_ == 8 && n >= 8) {
      const std::size_t whole = std::min<std::size_t>(n / 8, out_.size() - out_pos_);
      if (black) std::memset(out_.data() + out_pos_, 0xFF, whole);
      out_pos_ += whole;
      n -= static_cast<std::uint32_t>(whole * 8);
      continue;
    }
    const std::uint32_t k = std::min<std::uint32_t>(n, free_bits_);
    free_bits_ = static_cast<std::uint8_t>(free_bits_ - k);
    if (black) out_[out_pos_] |= static_cast<std::uint8_t>(((1u << k) - 1) << free_bits_);
    if (free_bits_ == 0) {
      ++out_pos_;
      free_bits_ = 8;
    }
    n -= k;
  }
}

void TCCITTDecoder::EndRow(bool drop_input_bits) {
  // Rows are whole bytes: the next row starts at the next row's place,
  // however short this one came out.
  const std::size_t row_bytes = (std::size_t{Width} + 7) / 8;
  out_pos_ = std::min(row_start_ + row_bytes, out_.size());
  if (WordAligned && (out_pos_ & 1)) out_pos_ = std::min(out_pos_ + 1, out_.size());
  row_start_ = out_pos_;
  free_bits_ = 8;
  row_pixels_left_ = Width;
  IsWhite = true;
  if (drop_input_bits) bits_left_ = 0;
}

void TCCITTMHDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                             std::int32_t PackedSize, std::int32_t UnpackedSize) {
  Start(Source, Target, PackedSize, UnpackedSize);
  // The last byte's bits are decoded too: a row may end inside it.
  while (InputLeft() && !OutputFull()) {
    const std::int32_t run = FindRun();
    if (run > 0) WriteRun(static_cast<std::uint32_t>(run));
    if (RowDone()) EndRow(true);
    else IsWhite = !IsWhite;
  }
}

void TCCITTFax3Decoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                               std::int32_t PackedSize, std::int32_t UnpackedSize) {
  Start(Source, Target, PackedSize, UnpackedSize);
  int end_of_lines = 0;
  bool bit = false;
  while (InputLeft() && !OutputFull()) {
    if (end_of_lines == 0) {
      // Past the end-of-line code: 11 zero bits.
      for (int zeros = 0; zeros < 11 && NextBit(bit); ConsumeBit()) zeros = bit ? 0 : zeros + 1;
    }
    while (NextBit(bit)) {
      ConsumeBit();
      if (bit) break;
    }
    end_of_lines = 0;
    IsWhite = true;
    while (InputLeft()) {
      const std::int32_t run = FindRun();
      if (run >= 0) {
        WriteRun(static_cast<std::uint32_t>(run));
        if (RowDone()) break;
        IsWhite = !IsWhite;
      } else {
        if (run == -1) ++end_of_lines;
        break;
      }
    }
    EndRow(false);
  }
}

}  // namespace quarno
