#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/libs/unlha32/codec/lzh_format.hpp"
#include "platform/libs/unlha32/codec/lzh_huffman.hpp"

namespace quarno::lzh {
namespace {

// Match search effort, about what deflate spends at its default level: the chain is
// walked at most kMaxChain deep (a quarter of that once a good match is in hand),
// a match of kNiceLength ends the search, and no lazy look is taken past kMaxLazy.
constexpr int kMaxChain = 128;
constexpr int kGoodLength = 16;
constexpr int kNiceLength = 256;
constexpr int kMaxLazy = 64;
// Matches up to this long are taken only when their codes cost fewer bits than the
// literals they stand for would, as the last block's code lengths price them.
constexpr int kCheckedMatch = 6;

// Chains link positions that share their first four bytes, so a walk meets few
// candidates that fail at once; 3-byte matches, worth taking only close by, come
// from the latest position with the same three bytes.
constexpr int kHashBits = 16;
constexpr int kHash3Bits = 14;
constexpr std::size_t kInputChunk = std::size_t{1} << 18;
// Bytes that must follow a position before it is searched, unless the input ended.
constexpr std::size_t kLookahead = kMaxMatch + kMinMatch + 1;
// Compare-ahead room past the end of the window buffer.
constexpr std::size_t kSlack = 16;
// Blocks are built from segments of codes, up to the most a block's count holds.
constexpr std::size_t kSegmentCodes = 4096;
constexpr std::size_t kMaxBlockCodes = 65535;
constexpr std::size_t kOutputFlush = std::size_t{1} << 16;

constexpr std::int32_t kNone = -1;

// Match lengths are counted from the lowest differing byte of two 8-byte loads.
static_assert(std::endian::native == std::endian::little);

std::uint32_t Load32(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The first four (or three) bytes, little-endian, spread by a multiplicative hash.
std::uint32_t HashOf(const std::uint8_t* at) {
  return (Load32(at) * 2654435761u) >> (32 - kHashBits);
}

std::uint32_t Hash3Of(const std::uint8_t* at) {
  return ((Load32(at) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
}

// Prices before the first block: literals 8 bits, short matches a little more.
std::array<std::uint8_t, kLiteralLengthCodes> InitialCodePrices() {
  std::array<std::uint8_t, kLiteralLengthCodes> prices;
  prices.fill(12);
  for (int c = 0; c < 256; ++c) prices[c] = 8;
  for (int c = 256; c < 256 + 8; ++c) prices[c] = 7;
  return prices;
}

std::array<std::uint8_t, kMaxPositionCodes> InitialPositionPrices() {
  std::array<std::uint8_t, kMaxPositionCodes> prices;
  for (int p = 0; p < kMaxPositionCodes; ++p)
    prices[p] = static_cast<std::uint8_t>(4 + (p > 1 ? p - 1 : 0));
  return prices;
}

// The literal/length lengths as codes of the length code: 0..2 are runs of zeros
// (one; 3..18 with 4 bits; 20.. with 9 bits), k + 2 is the length k.
template <typename Emit>
void ForEachLengthCode(const std::uint8_t* lengths, int n, Emit emit) {
  int i = 0;
  while (i < n) {
    const int length = lengths[i++];
    if (length != 0) {
      emit(length + 2, 0, 0);
      continue;
    }
    int run = 1;
    while (i < n && lengths[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int k = 0; k < run; ++k) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, 4, run - 3);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      emit(2, kLiteralLengthCountBits, run - 20);
    }
  }
}

// Bits a length table takes in the "pt" form (see WriteLengthTable).
int LengthTableBits(const std::uint8_t* lengths, int count, int count_bits, int zero_run_at) {
  int n = count;
  while (n > 0 && lengths[n - 1] == 0) --n;
  int bits = count_bits;
  for (int i = 0; i < n; ++i) {
    bits += lengths[i] <= 6 ? 3 : lengths[i] - 3;
    if (i + 1 == zero_run_at) bits += 2;
  }
  return bits;
}

// Bits of one block holding codes with these frequencies, tables included (the
// low bits of distances are left out: they cost the same however blocks are cut).
std::uint64_t BlockBits(const std::uint32_t* code_freq, const std::uint32_t* position_freq,
                        const MethodParams& params) {
  std::uint64_t bits = 16;
  std::array<std::uint8_t, kLiteralLengthCodes> code_len;
  if (BuildCodeLengths(code_freq, kLiteralLengthCodes, kMaxCodeBits, code_len.data()) >= 2) {
    int n = kLiteralLengthCodes;
    while (n > 0 && code_len[n - 1] == 0) --n;
    std::array<std::uint32_t, kLengthCodes> length_freq{};
    ForEachLengthCode(code_len.data(), n, [&](int symbol, int, int) { ++length_freq[symbol]; });
    std::array<std::uint8_t, kLengthCodes> length_len;
    BuildCodeLengths(length_freq.data(), kLengthCodes, kMaxCodeBits, length_len.data());
    bits +=
        LengthTableBits(length_len.data(), kLengthCodes, kLengthCountBits, kLengthCodeZeroRunAt) +
        kLiteralLengthCountBits;
    ForEachLengthCode(code_len.data(), n, [&](int symbol, int extra_bits, int) {
      bits += length_len[symbol] + extra_bits;
    });
    for (int c = 0; c < kLiteralLengthCodes; ++c) bits += std::uint64_t{code_freq[c]} * code_len[c];
  } else {
    bits += 2 * (kLengthCountBits + kLiteralLengthCountBits);
  }
  std::array<std::uint8_t, kMaxPositionCodes> position_len;
  const int np = params.position_codes;
  if (BuildCodeLengths(position_freq, np, kMaxCodeBits, position_len.data()) >= 2) {
    bits += LengthTableBits(position_len.data(), np, params.position_count_bits, -1);
    for (int p = 0; p < np; ++p) bits += std::uint64_t{position_freq[p]} * position_len[p];
  } else {
    bits += 2 * params.position_count_bits;
  }
  return bits;
}

// The large buffers of an encoder that is done, kept for the next one on the same
// thread: an archive of many small members would otherwise spend more time having
// fresh memory mapped than compressing.
struct EncoderBuffers {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> window;
  std::vector<std::int32_t> head;
  std::vector<std::int32_t> head3;
  std::vector<std::int32_t> prev;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint16_t> distances;
};

EncoderBuffers& SpareBuffers() {
  thread_local EncoderBuffers spare;
  return spare;
}

}  // namespace

struct Encoder::State {
  State(Method method, Sink sink_in)
      : params(ParamsOf(method)),
        sink(std::move(sink_in)),
        window_size(std::size_t{1} << params.dictionary_bits),
        // The decoder's dictionary holds window_size bytes; one less keeps every
        // distance clear of the slot being written.
        max_distance(static_cast<std::uint32_t>(window_size - 1)) {
    EncoderBuffers& spare = SpareBuffers();
    out = std::move(spare.out);
    window = std::move(spare.window);
    head = std::move(spare.head);
    head3 = std::move(spare.head3);
    prev = std::move(spare.prev);
    codes = std::move(spare.codes);
    distances = std::move(spare.distances);
    // Bytes past the input are never taken into a match, so the window needs no
    // clearing; the chains must start empty.
    window.resize(window_size + kInputChunk + kSlack);
    head.assign(std::size_t{1} << kHashBits, kNone);
    head3.assign(std::size_t{1} << kHash3Bits, kNone);
    prev.assign(window_size, kNone);
    out.clear();
    codes.clear();
    distances.clear();
    codes.reserve(kMaxBlockCodes + kSegmentCodes);
    distances.reserve(kMaxBlockCodes + kSegmentCodes);
    out.reserve(kOutputFlush + 64);
  }

  ~State() {
    EncoderBuffers& spare = SpareBuffers();
    spare.out = std::move(out);
    spare.window = std::move(window);
    spare.head = std::move(head);
    spare.head3 = std::move(head3);
    spare.prev = std::move(prev);
    spare.codes = std::move(codes);
    spare.distances = std::move(distances);
  }

  // --- bit output -----------------------------------------------------------------
  void PutBits(int count, std::uint32_t value) {
    bit_buffer = (bit_buffer << count) | (value & ((std::uint64_t{1} << count) - 1));
    bit_count += count;
    while (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bit_buffer >> bit_count));
    }
  }

  void FlushBytes() {
    if (out.empty() || failed) {
      out.clear();
      return;
    }
    if (sink(out.data(), out.size()))
      packed += out.size();
    else
      failed = true;
    out.clear();
  }

  // --- block output ---------------------------------------------------------------
  // Codes gather in segments; each full segment joins the block before it, or
  // starts a block of its own when the two cost fewer bits apart than together.
  void AddLiteral(std::uint8_t byte) {
    codes.push_back(byte);
    distances.push_back(0);
    ++segment_code_freq[byte];
    if (codes.size() - segment_start == kSegmentCodes) CloseSegment();
  }

  void AddMatch(int length, std::uint32_t distance) {
    const auto code = static_cast<std::uint16_t>(256 + length - kMinMatch);
    codes.push_back(code);
    distances.push_back(static_cast<std::uint16_t>(distance - 1));
    ++segment_code_freq[code];
    ++segment_position_freq[PositionCode(distance - 1)];
    if (codes.size() - segment_start == kSegmentCodes) CloseSegment();
  }

  void CloseSegment() {
    if (codes.size() == segment_start) return;
    if (segment_start != 0) {
      std::array<std::uint32_t, kLiteralLengthCodes> joined_code;
      std::array<std::uint32_t, kMaxPositionCodes> joined_position;
      for (int c = 0; c < kLiteralLengthCodes; ++c)
        joined_code[c] = code_freq[c] + segment_code_freq[c];
      for (int p = 0; p < kMaxPositionCodes; ++p)
        joined_position[p] = position_freq[p] + segment_position_freq[p];
      const bool too_long = codes.size() > kMaxBlockCodes;
      if (too_long ||
          BlockBits(code_freq.data(), position_freq.data(), params) +
                  BlockBits(segment_code_freq.data(), segment_position_freq.data(), params) <
              BlockBits(joined_code.data(), joined_position.data(), params)) {
        SendBlock(segment_start);
        code_freq = segment_code_freq;
        position_freq = segment_position_freq;
      } else {
        code_freq = joined_code;
        position_freq = joined_position;
      }
    } else {
      code_freq = segment_code_freq;
      position_freq = segment_position_freq;
    }
    segment_start = codes.size();
    segment_code_freq.fill(0);
    segment_position_freq.fill(0);
  }

  // Writes a length table ("pt" form): 3 bits per length up to 6, longer ones as 7
  // followed by one 1 bit per step past 7 and a closing 0.
  void WriteLengthTable(const std::uint8_t* lengths, int count, int count_bits, int zero_run_at) {
    int n = count;
    while (n > 0 && lengths[n - 1] == 0) --n;
    PutBits(count_bits, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
      const int length = lengths[i++];
      if (length <= 6)
        PutBits(3, static_cast<std::uint32_t>(length));
      else
        PutBits(length - 3, (1u << (length - 3)) - 2);
      if (i == zero_run_at) {
        while (i < 6 && lengths[i] == 0) ++i;
        PutBits(2, static_cast<std::uint32_t>(i - zero_run_at));
      }
    }
  }

  // Writes codes[0..count) as a block, by code_freq and position_freq.
  void SendBlock(std::size_t count) {
    if (count == 0) return;
    const int used =
        BuildCodeLengths(code_freq.data(), kLiteralLengthCodes, kMaxCodeBits, code_len.data());
    PutBits(16, static_cast<std::uint32_t>(count));
    if (used >= 2) {
      BuildCodes(code_len.data(), kLiteralLengthCodes, code_bits.data());
      int n = kLiteralLengthCodes;
      while (n > 0 && code_len[n - 1] == 0) --n;
      std::array<std::uint32_t, kLengthCodes> length_freq{};
      ForEachLengthCode(code_len.data(), n, [&](int symbol, int, int) { ++length_freq[symbol]; });
      std::array<std::uint8_t, kLengthCodes> length_len{};
      std::array<std::uint16_t, kLengthCodes> length_bits{};
      if (BuildCodeLengths(length_freq.data(), kLengthCodes, kMaxCodeBits, length_len.data()) >=
          2) {
        BuildCodes(length_len.data(), kLengthCodes, length_bits.data());
        WriteLengthTable(length_len.data(), kLengthCodes, kLengthCountBits, kLengthCodeZeroRunAt);
      } else {
        const auto lone = std::find_if(length_freq.begin(), length_freq.end(),
                                       [](std::uint32_t f) { return f != 0; });
        PutBits(kLengthCountBits, 0);
        PutBits(kLengthCountBits, static_cast<std::uint32_t>(lone - length_freq.begin()));
      }
      PutBits(kLiteralLengthCountBits, static_cast<std::uint32_t>(n));
      ForEachLengthCode(code_len.data(), n, [&](int symbol, int extra_bits, int extra) {
        PutBits(length_len[symbol], length_bits[symbol]);
        if (extra_bits != 0) PutBits(extra_bits, static_cast<std::uint32_t>(extra));
      });
    } else {
      // One literal/length symbol: it takes no bits, and no length code is needed.
      const auto lone =
          std::find_if(code_freq.begin(), code_freq.end(), [](std::uint32_t f) { return f != 0; });
      PutBits(kLengthCountBits, 0);
      PutBits(kLengthCountBits, 0);
      PutBits(kLiteralLengthCountBits, 0);
      PutBits(kLiteralLengthCountBits, static_cast<std::uint32_t>(lone - code_freq.begin()));
    }

    const int np = params.position_codes;
    if (BuildCodeLengths(position_freq.data(), np, kMaxCodeBits, position_len.data()) >= 2) {
      BuildCodes(position_len.data(), np, position_bits.data());
      WriteLengthTable(position_len.data(), np, params.position_count_bits, -1);
    } else {
      const auto lone = std::find_if(position_freq.begin(), position_freq.begin() + np,
                                     [](std::uint32_t f) { return f != 0; });
      const auto symbol = lone == position_freq.begin() + np ? 0 : lone - position_freq.begin();
      PutBits(params.position_count_bits, 0);
      PutBits(params.position_count_bits, static_cast<std::uint32_t>(symbol));
    }

    for (std::size_t i = 0; i < count; ++i) {
      const int code = codes[i];
      PutBits(code_len[code], code_bits[code]);
      if (code >= 256) {
        const std::uint32_t d = distances[i];
        const int p = PositionCode(d);
        PutBits(position_len[p], position_bits[p]);
        if (p > 1) PutBits(p - 1, d);
      }
      if (out.size() >= kOutputFlush) FlushBytes();
    }
    UpdatePrices();
    codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(count));
    distances.erase(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(count));
    segment_start -= count;
    code_freq.fill(0);
    position_freq.fill(0);
    if (out.size() >= kOutputFlush) FlushBytes();
  }

  // Bits a code of the last block took; codes it did not use are priced high.
  void UpdatePrices() {
    for (int c = 0; c < kLiteralLengthCodes; ++c) code_price[c] = code_len[c] ? code_len[c] : 12;
    for (int p = 0; p < params.position_codes; ++p)
      position_price[p] = (position_len[p] ? position_len[p] : 6) + (p > 1 ? p - 1 : 0);
  }

  bool WorthMatching(std::size_t at, int length, std::uint32_t distance) const {
    if (length < kMinMatch) return true;
    const int match_bits =
        code_price[256 + length - kMinMatch] + position_price[PositionCode(distance - 1)];
    int literal_bits = 0;
    for (int i = 0; i < length; ++i) literal_bits += code_price[window[at + i]];
    return match_bits < literal_bits;
  }

  // --- matching -------------------------------------------------------------------
  // Links `pos` into its chain; returns the position the chain held before.
  std::int32_t Insert(std::size_t pos) {
    const std::uint32_t h = HashOf(&window[pos]);
    const std::int32_t candidate = head[h];
    prev[pos & (window_size - 1)] = candidate;
    head[h] = static_cast<std::int32_t>(pos);
    head3[Hash3Of(&window[pos])] = static_cast<std::int32_t>(pos);
    return candidate;
  }

  // The longest match at `pos` better than `best_len`, searching from `candidate`.
  // Returns its length (best_len when none is better) and sets `best_distance`.
  int LongestMatch(std::size_t pos, std::int32_t candidate, int best_len,
                   std::uint32_t& best_distance) const {
    const int max_len = static_cast<int>(std::min<std::size_t>(kMaxMatch, end - pos));
    if (best_len >= max_len) return best_len;
    const int nice = std::min(kNiceLength, max_len);
    int chain = best_len >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    const std::int64_t limit = static_cast<std::int64_t>(pos) - max_distance;
    const std::uint8_t* here = &window[pos];
    while (candidate != kNone && candidate >= limit && chain-- > 0) {
      const std::uint8_t* there = &window[static_cast<std::size_t>(candidate)];
      if (there[best_len] == here[best_len] && there[0] == here[0] && there[1] == here[1]) {
        int len = 0;
        while (len < max_len) {
          const std::uint64_t diff = Load64(here + len) ^ Load64(there + len);
          if (diff != 0) {
            len += std::countr_zero(diff) / 8;
            break;
          }
          len += 8;
        }
        len = std::min(len, max_len);
        if (len > best_len) {
          best_len = len;
          best_distance = static_cast<std::uint32_t>(pos - static_cast<std::size_t>(candidate));
          if (len >= nice) break;
        }
      }
      candidate = prev[static_cast<std::size_t>(candidate) & (window_size - 1)];
    }
    return best_len;
  }

  // A match of at least three bytes at the latest position sharing them, if close
  // enough; kMinMatch - 1 when there is none.
  int ThreeByteMatch(std::size_t pos, std::int32_t candidate, std::uint32_t& distance) const {
    if (candidate == kNone || pos - static_cast<std::size_t>(candidate) > max_distance)
      return kMinMatch - 1;
    const std::uint8_t* here = &window[pos];
    const std::uint8_t* there = &window[static_cast<std::size_t>(candidate)];
    if (there[0] != here[0] || there[1] != here[1] || there[2] != here[2]) return kMinMatch - 1;
    distance = static_cast<std::uint32_t>(pos - static_cast<std::size_t>(candidate));
    const int max_len = static_cast<int>(std::min<std::size_t>(kMaxMatch, end - pos));
    int len = kMinMatch;
    while (len < max_len && there[len] == here[len]) ++len;
    return len;
  }

  // Parses window[pos..stop) into literals and matches, choosing each match one byte
  // late when the next position holds a longer one.
  void Parse(std::size_t stop) {
    while (pos < stop && !failed) {
      const bool hashable = end - pos >= static_cast<std::size_t>(kMinMatch);
      std::int32_t candidate = kNone;
      std::int32_t candidate3 = kNone;
      if (hashable) {
        candidate3 = head3[Hash3Of(&window[pos])];
        candidate = Insert(pos);
      }
      const int prev_length = match_length;
      const std::uint32_t prev_distance = match_distance;
      match_length = kMinMatch - 1;
      if (hashable && prev_length < kMaxLazy) {
        match_length =
            LongestMatch(pos, candidate, std::max(prev_length, kMinMatch - 1), match_distance);
        if (match_length < kMinMatch)
          match_length = ThreeByteMatch(pos, candidate3, match_distance);
        if (match_length <= kCheckedMatch && !WorthMatching(pos, match_length, match_distance))
          match_length = kMinMatch - 1;
      }
      if (prev_length >= kMinMatch && match_length <= prev_length) {
        // The match found at the previous position wins; it started at pos - 1.
        AddMatch(prev_length, prev_distance);
        const std::size_t match_end = pos - 1 + static_cast<std::size_t>(prev_length);
        for (++pos; pos < match_end; ++pos)
          if (end - pos >= static_cast<std::size_t>(kMinMatch)) Insert(pos);
        literal_pending = false;
        match_length = kMinMatch - 1;
      } else {
        if (literal_pending) AddLiteral(window[pos - 1]);
        literal_pending = true;
        ++pos;
      }
    }
  }

  // Keeps the last window_size bytes before `pos` (and what follows it) at the
  // front of the buffer, so the next input fits behind them.
  void Slide() {
    const std::size_t keep_from = pos > window_size ? pos - window_size : 0;
    if (keep_from == 0) return;
    std::memmove(window.data(), window.data() + keep_from, end - keep_from);
    pos -= keep_from;
    end -= keep_from;
    const auto shift = static_cast<std::int64_t>(keep_from);
    auto rebase = [shift](std::int32_t& at) {
      at = at >= shift ? static_cast<std::int32_t>(at - shift) : kNone;
    };
    std::for_each(head.begin(), head.end(), rebase);
    std::for_each(head3.begin(), head3.end(), rebase);
    std::for_each(prev.begin(), prev.end(), rebase);
  }

  bool Write(const std::uint8_t* data, std::size_t size) {
    if (finished || failed) return false;
    const std::size_t capacity = window.size() - kSlack;
    while (size > 0 && !failed) {
      if (end == capacity) Slide();
      const std::size_t take = std::min(size, capacity - end);
      std::memcpy(&window[end], data, take);
      end += take;
      data += take;
      size -= take;
      if (end - pos > kLookahead) Parse(end - kLookahead);
    }
    return !failed;
  }

  bool Finish() {
    if (finished) return !failed;
    finished = true;
    if (!failed) {
      // The last positions hash bytes past the input; make them the same every time.
      std::fill(window.begin() + static_cast<std::ptrdiff_t>(end), window.end(), 0);
      Parse(end);
      if (literal_pending) AddLiteral(window[pos - 1]);
      literal_pending = false;
      CloseSegment();
      SendBlock(codes.size());
      if (bit_count > 0) PutBits(8 - bit_count, 0);
      FlushBytes();
    }
    return !failed;
  }

  MethodParams params;
  Sink sink;
  bool failed = false;
  bool finished = false;
  std::uint64_t packed = 0;

  std::vector<std::uint8_t> out;
  std::uint64_t bit_buffer = 0;
  int bit_count = 0;

  std::size_t window_size;
  std::uint32_t max_distance;
  std::vector<std::uint8_t> window;
  std::size_t pos = 0;  // next position to parse
  std::size_t end = 0;  // bytes held in `window`
  std::vector<std::int32_t> head;
  std::vector<std::int32_t> head3;
  std::vector<std::int32_t> prev;
  int match_length = kMinMatch - 1;
  std::uint32_t match_distance = 0;
  bool literal_pending = false;

  std::vector<std::uint16_t> codes;
  std::vector<std::uint16_t> distances;
  std::array<std::uint32_t, kLiteralLengthCodes> code_freq{};
  std::array<std::uint32_t, kMaxPositionCodes> position_freq{};
  std::size_t segment_start = 0;  // codes before it make up the block so far
  std::array<std::uint32_t, kLiteralLengthCodes> segment_code_freq{};
  std::array<std::uint32_t, kMaxPositionCodes> segment_position_freq{};
  std::array<std::uint8_t, kLiteralLengthCodes> code_len{};
  std::array<std::uint16_t, kLiteralLengthCodes> code_bits{};
  std::array<std::uint8_t, kMaxPositionCodes> position_len{};
  std::array<std::uint16_t, kMaxPositionCodes> position_bits{};
  std::array<std::uint8_t, kLiteralLengthCodes> code_price = InitialCodePrices();
  std::array<std::uint8_t, kMaxPositionCodes> position_price = InitialPositionPrices();
};

Encoder::Encoder(Method method, Sink sink)
    : state_(std::make_unique<State>(method, std::move(sink))) {}

Encoder::~Encoder() = default;

bool Encoder::Write(const std::uint8_t* data, std::size_t size) {
  return state_->Write(data, size);
}

bool Encoder::Finish() { return state_->Finish(); }

std::uint64_t Encoder::PackedSize() const { return state_->packed; }

}  // namespace quarno::lzh
