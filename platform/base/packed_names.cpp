/*
 * Keeps distinct names in order: blocks hold the text, a deque holds views of it, and a set of
 * indexes into that deque finds duplicates.
 */
#include "platform/base/packed_names.hpp"

#include <utility>

namespace quarno {

PackedNames::PackedNames() : set_(NameAt{this}) {}

bool PackedNames::Add(std::string_view name) {
  // Copied only once it is known to be new.
  names_.push_back(name);
  // The set reads names through the list, so the candidate must already be its last entry here.
  if (!set_.Insert(uint32_t(names_.size() - 1))) {
    names_.pop_back();
    return false;
  }
  names_.back() = std::string_view(text_.Keep(name), name.size());
  return true;
}

bool PackedNames::Contains(std::string_view name) const { return set_.Find(name) != set_.npos; }

void PackedNames::KeepOnly(const std::function<bool(std::string_view)>& keep) {
  TextBlocks text;
  std::deque<std::string_view> names;
  for (const std::string_view name : names_)
    if (keep(name)) names.emplace_back(text.Keep(name), name.size());
  text_ = std::move(text);
  names_ = std::move(names);
  // Dropping names shifts indexes (without the first of three, 1 and 2 become 0 and 1), so the set
  // is rebuilt.
  set_ = NameIndexSet<NameAt>(NameAt{this});
  for (size_t i = 0; i < Count(); ++i) set_.Insert(uint32_t(i));
}

void PackedNames::Clear() {
  text_ = TextBlocks();
  names_.clear();
  set_ = NameIndexSet<NameAt>(NameAt{this});
}

}  // namespace quarno
