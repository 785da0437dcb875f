// A list of names in the order added, each once, kept as one block of text: an add
// of a million files holds the names and about a dozen bytes a name beside them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/name_index_set.hpp"

namespace quarno {

class PackedNames {
 public:
  PackedNames();
  PackedNames(const PackedNames&) = delete;
  PackedNames& operator=(const PackedNames&) = delete;

  // Adds `name` unless the list holds it already: false then.
  bool Add(std::string_view name);
  bool Contains(std::string_view name) const;
  size_t Count() const { return starts_.size(); }
  std::string_view operator[](size_t index) const;
  // The names one after another, each ended by '\0'.
  const std::string& Text() const { return text_; }
  // Leaves out the names `keep` refuses, asked in order.
  void KeepOnly(const std::function<bool(std::string_view)>& keep);
  void Clear();

 private:
  struct NameAt {
    const PackedNames* list;
    std::string_view operator()(uint32_t index) const { return (*list)[index]; }
  };

  std::string text_;
  std::vector<uint64_t> starts_;
  NameIndexSet<NameAt> set_;
};

}  // namespace quarno
