#include "platform/base/shortened_name.hpp"

#include <cstdint>
#include <cstdio>

namespace quarno {

std::string ShortenedName(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  // FNV-1a: fixed for good, since runs of other builds must derive the same name.
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  char mark[10];
  std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(hash));
  const size_t mark_size = sizeof mark - 1;
  size_t keep = room > mark_size ? room - mark_size : 0;
  // Not inside a character of UTF-8: back to the start of the one cut.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + mark;
}

}  // namespace quarno
