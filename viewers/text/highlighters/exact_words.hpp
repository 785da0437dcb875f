// Listed words matched exactly, character for character, for the languages
// whose keywords are case-sensitive.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QStringView>

namespace quarno {

class TCodeExactWords {
 public:
  // A word listed already takes the new kind.
  void Add(std::span<const char* const> words, int kind) {
    for (const char* w : words) {
      std::u16string word;
      for (const char* p = w; *p; ++p) word.push_back(char16_t(static_cast<unsigned char>(*p)));
      auto it = std::find_if(words_.begin(), words_.end(), [&](const auto& e) { return e.first == word; });
      if (it != words_.end()) {
        it->second = kind;
      } else {
        words_.emplace_back(std::move(word), kind);
      }
    }
    std::sort(words_.begin(), words_.end());
  }
  // The word's kind, or -1 when it is not listed.
  int Find(QStringView word) const {
    const std::u16string_view key(word.utf16(), std::size_t(word.size()));
    const auto it = std::lower_bound(words_.begin(), words_.end(), key,
                                     [](const auto& entry, std::u16string_view k) { return entry.first < k; });
    return it != words_.end() && it->first == key ? it->second : -1;
  }

 private:
  std::vector<std::pair<std::u16string, int>> words_;
};

}  // namespace quarno
