// A list of names in the order added, each once, kept in blocks of text: an add of
// a million files holds the names and about a dozen bytes a name beside them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/base/name_index_set.hpp"
#include "platform/base/text_blocks.hpp"

namespace quarno {

class PackedNames {
 public:
  PackedNames();
  PackedNames(const PackedNames&) = delete;
  PackedNames& operator=(const PackedNames&) = delete;

  // Adds `name` unless the list holds it already: false then.
  bool Add(std::string_view name);
  bool Contains(std::string_view name) const;
  size_t Count() const { return names_.size(); }
  std::string_view operator[](size_t index) const { return names_[index]; }
  // Leaves out the names `keep` refuses, asked in order.
  void KeepOnly(const std::function<bool(std::string_view)>& keep);
  void Clear();

 private:
  struct NameAt {
    const PackedNames* list;
    std::string_view operator()(uint32_t index) const { return (*list)[index]; }
  };

  TextBlocks text_;
  std::deque<std::string_view> names_;  // views of text_, or of the name being added
  NameIndexSet<NameAt> set_;
};

}  // namespace quarno
