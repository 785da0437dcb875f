// Suffix sorting of one block with a virtual end-of-block sentinel that is
// smaller than every byte. For a block b(0..n-1) the result SA(0..n) lists the
// suffixes 0..n in increasing order, where suffix n is the sentinel alone, so
// SA(0) = n always. A suffix that is a proper prefix of another sorts first.
//
// The order of suffixes is unique, so every correct sorter gives the same array
// and the same compressed bytes: the fast one is used, the plain one checks it.
#pragma once

#include <cstdint>
#include <vector>

namespace quarno {

// Linear-time sorting by induced copying (SA-IS): no input, however repetitive,
// takes more than a few times the time of the average one. Its work areas are
// kept between blocks.
class TFastSorter {
 public:
  // Fills sa[0..n] (n + 1 entries) for the block data[0..n-1].
  void Sort(const uint8_t* data, int32_t n, int32_t* sa);

 private:
  // Work areas of every level of recursion, each level taking the slice after
  // the one above it (a level is at most half the size of its parent).
  std::vector<uint8_t> types_;
  std::vector<int32_t> buckets_;
  std::vector<int32_t> counts_;  // symbol counts of the levels below the first
};

// Plain comparison sort over whole suffixes: slow on repetitive data, but
// obviously right. Tests hold the fast sorter against it.
std::vector<int32_t> ReferenceSuffixSort(const uint8_t* data, int32_t n);

}  // namespace quarno
