// Where the block-sorting archive's size on a file stands against bzip2, and
// what sets it. Prints, on the same input in one run:
//   - our codec as stored (409,600-byte blocks, with the 20-byte records);
//   - the same steps (sorter, move-to-front, zero runs, adaptive coder) run
//     outside the codec at 409,600 bytes, which must give the stored size
//     exactly, and at other block sizes the stored archives cannot hold;
//   - libbz2 at -9 (900k blocks) and at -4 (400k, the nearest to ours);
//   - the order-0 entropy of each block's coded symbols, the floor for any
//     single static table over them.
// Every block of an archive but a member's last must hold 409,600 bytes (the
// reader checks it, and a row must fit the expander's 19 bits), and the
// coder's models are fixed by the stored streams, so the encoder has no
// choice that changes the output: the output is a function of the input.
//
//   build/bench/bin/blocksort_size_limits FILE [MAX_MB]
#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/blocksort/ari_coder.hpp"
#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/mtf.hpp"
#include "formats/blocksort/suffix_sorter.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using quarno::kBlockSize;
using quarno::kDataBlockHeaderSize;

Bytes ReadFile(const char* name, size_t limit) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", name);
    std::exit(2);
  }
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() > limit) data.resize(limit);
  return data;
}

// The archive's bytes for the data as one member: records and streams.
uint64_t StoredSize(const Bytes& data) {
  quarno::TCompressor compressor;
  Bytes out;
  uint64_t total = 0;
  for (size_t pos = 0; pos < data.size(); pos += kBlockSize) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlockSize, data.size() - pos));
    out.clear();
    compressor.CompressBlock(data.data() + pos, n, out);
    total += out.size();
  }
  return total;
}

struct PipelineResult {
  uint64_t bytes = 0;        // streams plus a 20-byte record per block
  double entropy_bytes = 0;  // order-0 entropy of each block's symbols, summed
};

// The codec's steps on blocks of `block` bytes: the suffix order with the
// sentinel, the last column through move-to-front, zero runs as bijective
// binary digits, and the adaptive structured coder, afresh per block.
PipelineResult Pipeline(const Bytes& data, uint32_t block) {
  quarno::TFastSorter sorter;
  std::vector<int32_t> sa(static_cast<size_t>(block) + 1);
  std::vector<int> symbols;
  Bytes out;
  PipelineResult result;
  for (size_t pos = 0; pos < data.size(); pos += block) {
    const uint8_t* d = data.data() + pos;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, data.size() - pos));
    sorter.Sort(d, static_cast<int32_t>(n), sa.data());
    symbols.clear();
    quarno::TMTFEncoder mtf;
    uint32_t run = 0;
    auto flush = [&] {
      for (uint32_t x = run + 1; x > 1; x >>= 1) symbols.push_back(static_cast<int>(x & 1));
      run = 0;
    };
    for (uint32_t r = 0; r <= n; ++r) {
      const int32_t s = sa[r];
      if (s == 0) continue;
      const uint8_t v = mtf.Encode(d[s - 1]);
      if (v == 0) {
        ++run;
        continue;
      }
      flush();
      symbols.push_back(v + 1);
    }
    flush();
    symbols.push_back(quarno::kEndOfBlockSymbol);

    out.clear();
    quarno::TStrucAriEncoder encoder(out, n + n / 4 + 64);
    for (int s : symbols) encoder.EncodeSymbol(s);
    encoder.Finish();
    result.bytes += out.size() + kDataBlockHeaderSize;

    std::vector<uint64_t> counts(quarno::kEndOfBlockSymbol + 1, 0);
    for (int s : symbols) ++counts[static_cast<size_t>(s)];
    double bits = 0;
    const double total = static_cast<double>(symbols.size());
    for (uint64_t c : counts)
      if (c != 0) bits -= static_cast<double>(c) * std::log2(static_cast<double>(c) / total);
    result.entropy_bytes += bits / 8;
  }
  return result;
}

uint64_t Bzip2Size(const Bytes& data, int level) {
  unsigned int size = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
  Bytes out(size);
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                               const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                               static_cast<unsigned>(data.size()), level, 0, 0) != BZ_OK)
    std::exit(4);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [MAX_MB]\n", argv[0]);
    return 1;
  }
  const size_t limit = argc > 2 ? std::strtoul(argv[2], nullptr, 10) << 20 : SIZE_MAX;
  const Bytes data = ReadFile(argv[1], limit);
  const double raw = static_cast<double>(data.size());
  std::printf("input: %s, %.1f MB\n", argv[1], raw / 1e6);

  const double bz9 = static_cast<double>(Bzip2Size(data, 9));
  auto line = [&](const char* what, double size) {
    std::printf("%-52s %11.0f  %6.3f bpc  %6.4fx\n", what, size, 8 * size / raw, size / bz9);
  };
  std::printf("%-52s %11s  %10s  %7s\n", "", "bytes", "", "/ bzip2 -9");
  line("bzip2 -9 (900,000-byte blocks)", bz9);
  line("bzip2 -4 (400,000-byte blocks)", static_cast<double>(Bzip2Size(data, 4)));

  const uint64_t stored = StoredSize(data);
  line("ours as stored (409,600-byte blocks)", static_cast<double>(stored));
  const PipelineResult same = Pipeline(data, kBlockSize);
  if (same.bytes != stored) {
    std::printf("the steps outside the codec give %llu bytes, not the stored size\n",
                static_cast<unsigned long long>(same.bytes));
    return 3;
  }
  line("  order-0 entropy of its coded symbols per block", same.entropy_bytes);
  for (uint32_t block : {204800u, 900000u, 1800000u}) {
    const PipelineResult r = Pipeline(data, block);
    char what[80];
    std::snprintf(what, sizeof what, "same steps, %u-byte blocks (not storable)", block);
    line(what, static_cast<double>(r.bytes));
  }
  return 0;
}
