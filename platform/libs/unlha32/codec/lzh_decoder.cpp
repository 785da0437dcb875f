#include "platform/libs/unlha32/codec/lzh_decoder.hpp"

#include <array>
#include <vector>

#include "platform/libs/unlha32/codec/lzh_format.hpp"

namespace quarno::lzh {
namespace {

// Bits of the stream, most significant first. Reading past the last byte fails.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Read(int count, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t byte = bit_pos_ / 8;
      if (byte >= size_) return false;
      const int bit = (data_[byte] >> (7 - bit_pos_ % 8)) & 1;
      value = (value << 1) | static_cast<std::uint32_t>(bit);
      ++bit_pos_;
    }
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t bit_pos_ = 0;
};

// A canonical prefix code (shorter codes first, equal lengths in symbol order), or a
// lone symbol that takes no bits.
class PrefixCode {
 public:
  void SetLone(int symbol) {
    lone_ = symbol;
    symbols_.clear();
  }

  // False unless the lengths (at most 16 bits) make a complete prefix code.
  bool SetLengths(const std::uint8_t* lengths, int count) {
    lone_ = -1;
    per_length_.fill(0);
    symbols_.clear();
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      for (int symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] == bits) {
          ++per_length_[bits];
          symbols_.push_back(static_cast<std::uint16_t>(symbol));
        }
      }
    }
    for (int symbol = 0; symbol < count; ++symbol)
      if (lengths[symbol] > kMaxCodeBits) return false;
    // Every code of every length must be taken: the remaining code space, doubled per
    // bit, ends at exactly zero.
    std::int64_t left = 1;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      left = left * 2 - per_length_[bits];
      if (left < 0) return false;
    }
    return left == 0;
  }

  bool Decode(BitReader& in, int& symbol) const {
    if (lone_ >= 0) {
      symbol = lone_;
      return true;
    }
    // `code` is the bits read so far; `first` the first code of this length and
    // `index` the place of its symbol among those sorted by length.
    std::uint32_t code = 0;
    std::uint32_t first = 0;
    std::uint32_t index = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      std::uint32_t bit;
      if (!in.Read(1, bit)) return false;
      code |= bit;
      const std::uint32_t count = per_length_[bits];
      if (code - first < count) {
        symbol = symbols_[index + (code - first)];
        return true;
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return false;
  }

 private:
  int lone_ = -1;
  std::array<std::uint32_t, kMaxCodeBits + 1> per_length_{};
  std::vector<std::uint16_t> symbols_;
};

// A table of code lengths in the "pt" form: a count, then 3 bits per length where 7
// continues with one 1 bit per extra step and a closing 0. After `zero_run_at`
// lengths, 2 bits give a count of zero lengths. A count of 0 names a lone symbol.
bool ReadLengthTable(BitReader& in, int table_size, int count_bits, int zero_run_at,
                     PrefixCode& code) {
  std::uint32_t n;
  if (!in.Read(count_bits, n)) return false;
  if (n == 0) {
    std::uint32_t symbol;
    if (!in.Read(count_bits, symbol) || symbol >= static_cast<std::uint32_t>(table_size))
      return false;
    code.SetLone(static_cast<int>(symbol));
    return true;
  }
  if (n > static_cast<std::uint32_t>(table_size)) return false;
  std::array<std::uint8_t, kLengthCodes> lengths{};
  int i = 0;
  while (i < static_cast<int>(n)) {
    std::uint32_t length;
    if (!in.Read(3, length)) return false;
    if (length == 7) {
      std::uint32_t more = 1;
      while (true) {
        if (!in.Read(1, more)) return false;
        if (more == 0) break;
        if (++length > kMaxCodeBits) return false;
      }
    }
    lengths[i++] = static_cast<std::uint8_t>(length);
    if (zero_run_at > 0 && i == zero_run_at) {
      std::uint32_t zeros;
      if (!in.Read(2, zeros)) return false;
      if (i + static_cast<int>(zeros) > table_size) return false;
      i += static_cast<int>(zeros);  // the lengths are zero already
    }
  }
  return code.SetLengths(lengths.data(), table_size);
}

// The literal/length code lengths, coded with `length_code`.
bool ReadLiteralLengthTable(BitReader& in, const PrefixCode& length_code, PrefixCode& code) {
  std::uint32_t n;
  if (!in.Read(kLiteralLengthCountBits, n)) return false;
  if (n == 0) {
    std::uint32_t symbol;
    if (!in.Read(kLiteralLengthCountBits, symbol) || symbol >= kLiteralLengthCodes) return false;
    code.SetLone(static_cast<int>(symbol));
    return true;
  }
  if (n > kLiteralLengthCodes) return false;
  std::array<std::uint8_t, kLiteralLengthCodes> lengths{};
  std::uint32_t i = 0;
  while (i < n) {
    int c;
    if (!length_code.Decode(in, c)) return false;
    if (c > 2) {
      lengths[i++] = static_cast<std::uint8_t>(c - 2);
      continue;
    }
    std::uint32_t zeros = 1;
    if (c == 1) {
      if (!in.Read(4, zeros)) return false;
      zeros += 3;
    } else if (c == 2) {
      if (!in.Read(kLiteralLengthCountBits, zeros)) return false;
      zeros += 20;
    }
    if (zeros > n - i) return false;
    i += zeros;  // the lengths are zero already
  }
  return code.SetLengths(lengths.data(), kLiteralLengthCodes);
}

// Collects decoded bytes and keeps the last window_size of them for matches.
class Output {
 public:
  Output(std::size_t window_size, const Sink& sink) : window_(window_size), sink_(sink) {
    pending_.reserve(kFlushAt);
  }

  std::uint64_t produced() const { return produced_; }

  bool Put(std::uint8_t byte) {
    window_[produced_ % window_.size()] = byte;
    ++produced_;
    pending_.push_back(byte);
    return pending_.size() < kFlushAt || Flush();
  }

  // The byte `distance` back (1 is the last one); the caller checks the distance.
  std::uint8_t Back(std::uint32_t distance) const {
    return window_[(produced_ - distance) % window_.size()];
  }

  bool Flush() {
    const bool ok = pending_.empty() || sink_(pending_.data(), pending_.size());
    pending_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
  std::vector<std::uint8_t> window_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t produced_ = 0;
  const Sink& sink_;
};

}  // namespace

bool Decode(Method method, const std::uint8_t* packed, std::size_t packed_size,
            std::uint64_t original_size, const Sink& sink) {
  const MethodParams params = ParamsOf(method);
  const std::size_t window_size = std::size_t{1} << params.dictionary_bits;
  BitReader in(packed, packed_size);
  Output out(window_size, sink);
  PrefixCode length_code;
  PrefixCode literal_length_code;
  PrefixCode position_code;

  while (out.produced() < original_size) {
    std::uint32_t block_codes;
    if (!in.Read(16, block_codes) || block_codes == 0) return false;
    if (!ReadLengthTable(in, kLengthCodes, kLengthCountBits, kLengthCodeZeroRunAt, length_code) ||
        !ReadLiteralLengthTable(in, length_code, literal_length_code) ||
        !ReadLengthTable(in, params.position_codes, params.position_count_bits, -1, position_code))
      return false;

    for (; block_codes > 0 && out.produced() < original_size; --block_codes) {
      int c;
      if (!literal_length_code.Decode(in, c)) return false;
      if (c < 256) {
        if (!out.Put(static_cast<std::uint8_t>(c))) return false;
        continue;
      }
      const std::uint32_t length = static_cast<std::uint32_t>(c - 256 + kMinMatch);
      int p;
      if (!position_code.Decode(in, p)) return false;
      std::uint32_t distance_minus_one = static_cast<std::uint32_t>(p);
      if (p > 1) {
        std::uint32_t low;
        if (!in.Read(p - 1, low)) return false;
        distance_minus_one = (1u << (p - 1)) + low;
      }
      const std::uint32_t distance = distance_minus_one + 1;
      // A match may not reach before the first byte nor past the last one.
      if (distance > out.produced() || distance > window_size ||
          length > original_size - out.produced())
        return false;
      for (std::uint32_t k = 0; k < length; ++k)
        if (!out.Put(out.Back(distance))) return false;
    }
  }
  return out.Flush();
}

}  // namespace quarno::lzh
