// A set of names kept by the numbers of the items that carry them: four bytes a
// slot, where a set of strings would hold a copy of each name in a node of its own.
// The owner keeps the names and tells them by number.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quarno {

template <class NameOf>  // std::string_view(uint32_t index)
class NameIndexSet {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  explicit NameIndexSet(NameOf name_of) : name_of_(std::move(name_of)) {}

  // The number of the item named `name`, or npos.
  uint32_t Find(std::string_view name) const {
    if (slots_.empty()) return npos;
    for (size_t at = Hash(name) & mask(); slots_[at] != kEmpty; at = (at + 1) & mask())
      if (name_of_(slots_[at]) == name) return slots_[at];
    return npos;
  }

  // Notes item `index` under its name, unless an item of that name is there:
  // false then.
  bool Insert(uint32_t index) {
    if (Find(name_of_(index)) != npos) return false;
    // At most half full, so a probe ends soon.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(index);
    ++count_;
    return true;
  }

  size_t size() const { return count_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
  size_t mask() const { return slots_.size() - 1; }

  void Place(uint32_t index) {
    size_t at = Hash(name_of_(index)) & mask();
    while (slots_[at] != kEmpty) at = (at + 1) & mask();
    slots_[at] = index;
  }

  void Grow() {
    std::vector<uint32_t> old(std::max<size_t>(16, slots_.size() * 2), kEmpty);
    old.swap(slots_);
    for (const uint32_t index : old)
      if (index != kEmpty) Place(index);
  }

  NameOf name_of_;
  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};

}  // namespace quarno
