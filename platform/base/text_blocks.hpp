// Texts kept one after another in blocks that never move, so views of them stay
// good: many short names at their own size, without a string object and a heap
// block around each.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace quarno {

class TextBlocks {
 public:
  // Keeps `text` and `more` right after it; where they begin.
  const char* Keep(std::string_view text, std::string_view more = {}) {
    constexpr size_t kBlock = size_t(1) << 16;
    const size_t size = text.size() + more.size();
    if (used_ + size > size_) {
      size_ = std::max(kBlock, size);
      blocks_.push_back(std::make_unique<char[]>(size_));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(more.begin(), more.end(), std::copy(text.begin(), text.end(), at));
    used_ += size;
    return at;
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
  size_t size_ = 0;
};

}  // namespace quarno
