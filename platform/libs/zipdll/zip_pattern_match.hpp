// How the libraries pick entries by the component's patterns.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/file_masks.hpp"

namespace quarno::ziplib {

inline bool AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// Whether an entry name is selected by a pattern: the name itself (ASCII case
// ignored), a folder ending in "/" that holds it, or, unless `literal`, a mask. A
// pattern that names an entry exactly is taken literally (pass `literal`), so
// "photo[1].jpg" never also picks "photo1.jpg". Both use "/" as the separator.
inline bool PatternSelects(std::string_view pattern, std::string_view name, bool literal) {
  const bool folder = !pattern.empty() && pattern.back() == '/' && name.size() > pattern.size();
  if (AsciiSameText(name, pattern) ||
      (folder && AsciiSameText(name.substr(0, pattern.size()), pattern)))
    return true;
  if (literal) return false;
  return quarno::MatchesMask(name, pattern) ||
         (folder && quarno::MatchesMask(name.substr(0, pattern.size()), pattern));
}

// A list of patterns, matched quickly however many there are: plain names
// (and folders) by lookup, only those with mask characters one by one.
class PatternSet {
 public:
  explicit PatternSet(const std::vector<std::string>& patterns) {
    for (const auto& pattern : patterns) {
      if (pattern.find_first_of("*?[") == std::string::npos) {
        plain_.insert(AsciiLower(pattern));
      } else {
        mask_by_name_.emplace(AsciiLower(pattern), masks_.size());
        masks_.push_back(pattern);
      }
    }
    literal_.assign(masks_.size(), false);
  }

  bool empty() const { return plain_.empty() && masks_.empty(); }
  // Whether NoteEntry has anything to do.
  bool HasMasks() const { return !mask_by_name_.empty(); }

  // Called with every entry name first: a mask that is an entry's own name is taken
  // literally.
  void NoteEntry(std::string_view name) {
    if (mask_by_name_.empty()) return;
    const auto found = mask_by_name_.find(AsciiLower(name));
    if (found != mask_by_name_.end()) literal_[found->second] = true;
  }

  bool Selects(std::string_view name) const {
    if (!plain_.empty()) {
      const std::string lower = AsciiLower(name);
      if (plain_.count(lower) != 0) return true;
      for (size_t slash = lower.find('/'); slash != std::string::npos && slash + 1 < lower.size();
           slash = lower.find('/', slash + 1))
        if (plain_.count(lower.substr(0, slash + 1)) != 0) return true;
    }
    for (size_t i = 0; i < masks_.size(); ++i)
      if (PatternSelects(masks_[i], name, literal_[i])) return true;
    return false;
  }

 private:
  std::unordered_set<std::string> plain_;
  std::vector<std::string> masks_;
  std::vector<bool> literal_;
  std::unordered_map<std::string, size_t> mask_by_name_;
};

}  // namespace quarno::ziplib
