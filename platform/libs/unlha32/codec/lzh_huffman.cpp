#include "platform/libs/unlha32/codec/lzh_huffman.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/libs/unlha32/codec/lzh_format.hpp"

namespace quarno::lzh {
namespace {

struct Leaf {
  std::uint32_t freq;
  int symbol;
};

// Code lengths of the leaves, sorted by ascending frequency, through the two-queue
// construction: leaves and merged nodes are each taken in ascending weight order, so
// the two lightest are always at the front of one queue or the other.
std::vector<int> HuffmanDepths(const std::vector<Leaf>& leaves) {
  const int n = static_cast<int>(leaves.size());
  std::vector<std::uint64_t> node_weight;
  std::vector<int> parent(2 * n - 1, -1);  // leaves 0..n-1, merged nodes n..
  node_weight.reserve(n);
  int next_leaf = 0;
  int next_node = 0;
  auto take_lightest = [&]() {
    const bool use_leaf = next_leaf < n && (next_node >= static_cast<int>(node_weight.size()) ||
                                            leaves[next_leaf].freq <= node_weight[next_node]);
    if (use_leaf) {
      const int leaf = next_leaf++;
      return std::pair<int, std::uint64_t>{leaf, leaves[leaf].freq};
    }
    const int node = next_node++;
    return std::pair<int, std::uint64_t>{n + node, node_weight[node]};
  };
  for (int merged = 0; merged < n - 1; ++merged) {
    const auto [a, weight_a] = take_lightest();
    const auto [b, weight_b] = take_lightest();
    parent[a] = n + merged;
    parent[b] = n + merged;
    node_weight.push_back(weight_a + weight_b);
  }
  // Parents always come later than their children, so one backward pass sets depths.
  std::vector<int> depth(2 * n - 1, 0);
  for (int node = 2 * n - 3; node >= 0; --node) depth[node] = depth[parent[node]] + 1;
  depth.resize(n);
  return depth;
}

}  // namespace

int BuildCodeLengths(const std::uint32_t* freq, int count, int max_bits, std::uint8_t* lengths) {
  std::vector<Leaf> leaves;
  for (int symbol = 0; symbol < count; ++symbol) {
    lengths[symbol] = 0;
    if (freq[symbol] != 0) leaves.push_back({freq[symbol], symbol});
  }
  const int used = static_cast<int>(leaves.size());
  if (used < 2) return used;
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const Leaf& a, const Leaf& b) { return a.freq < b.freq; });
  const std::vector<int> depth = HuffmanDepths(leaves);

  // How many codes of each length; longer ones are cut to max_bits, and the code is
  // made whole again by lengthening the deepest codes that are still short enough:
  // each round takes one max_bits code away and splits a shorter leaf into two.
  std::array<int, kMaxCodeBits * 4 + 2> per_length{};
  for (int d : depth) ++per_length[std::min(d, max_bits)];
  std::uint64_t kraft = 0;
  for (int bits = 1; bits <= max_bits; ++bits)
    kraft += static_cast<std::uint64_t>(per_length[bits]) << (max_bits - bits);
  const std::uint64_t whole = std::uint64_t{1} << max_bits;
  while (kraft > whole) {
    --per_length[max_bits];
    for (int bits = max_bits - 1; bits > 0; --bits) {
      if (per_length[bits] != 0) {
        --per_length[bits];
        per_length[bits + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The most frequent symbols take the shortest codes.
  int bits = 1;
  for (int i = used - 1; i >= 0; --i) {
    while (per_length[bits] == 0) ++bits;
    --per_length[bits];
    lengths[leaves[i].symbol] = static_cast<std::uint8_t>(bits);
  }
  return used;
}

void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  std::array<int, kMaxCodeBits + 1> per_length{};
  for (int symbol = 0; symbol < count; ++symbol) ++per_length[lengths[symbol]];
  per_length[0] = 0;
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + per_length[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int symbol = 0; symbol < count; ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = static_cast<std::uint16_t>(next[lengths[symbol]]++);
  }
}

}  // namespace quarno::lzh
