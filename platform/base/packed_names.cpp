#include "platform/base/packed_names.hpp"

namespace quarno {

PackedNames::PackedNames() : set_(NameAt{this}) {}

bool PackedNames::Add(std::string_view name) {
  starts_.push_back(text_.size());
  text_.append(name);
  text_.push_back('\0');
  if (set_.Insert(uint32_t(starts_.size() - 1))) return true;
  text_.resize(size_t(starts_.back()));
  starts_.pop_back();
  return false;
}

bool PackedNames::Contains(std::string_view name) const { return set_.Find(name) != set_.npos; }

std::string_view PackedNames::operator[](size_t index) const {
  const size_t start = size_t(starts_[index]);
  const size_t end = index + 1 < starts_.size() ? size_t(starts_[index + 1]) : text_.size();
  return std::string_view(text_).substr(start, end - start - 1);
}

void PackedNames::KeepOnly(const std::function<bool(std::string_view)>& keep) {
  std::string text;
  std::vector<uint64_t> starts;
  for (size_t i = 0; i < Count(); ++i) {
    const std::string_view name = (*this)[i];
    if (!keep(name)) continue;
    starts.push_back(text.size());
    text.append(name);
    text.push_back('\0');
  }
  text_.swap(text);
  starts_.swap(starts);
  set_ = NameIndexSet<NameAt>(NameAt{this});
  for (size_t i = 0; i < Count(); ++i) set_.Insert(uint32_t(i));
}

void PackedNames::Clear() {
  std::string().swap(text_);
  std::vector<uint64_t>().swap(starts_);
  set_ = NameIndexSet<NameAt>(NameAt{this});
}

}  // namespace quarno
