#include "platform/base/file_masks.hpp"

#include <vector>

namespace quarno {

namespace {

unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Matches one character against the set starting after '[' at mask[i];
// sets end to the index after ']'. False in *valid when there is no ']'.
bool MatchSet(std::string_view mask, size_t i, char c, size_t& end, bool& valid) {
  size_t j = i;
  bool negate = j < mask.size() && mask[j] == '!';
  if (negate) ++j;
  bool found = false;
  bool first = true;
  while (j < mask.size() && (mask[j] != ']' || first)) {
    first = false;
    unsigned char lo = Fold(mask[j]);
    unsigned char hi = lo;
    if (j + 2 < mask.size() && mask[j + 1] == '-' && mask[j + 2] != ']') {
      hi = Fold(mask[j + 2]);
      j += 2;
    }
    unsigned char f = Fold(c);
    if (f >= lo && f <= hi) found = true;
    ++j;
  }
  valid = j < mask.size();
  end = j + 1;
  return found != negate;
}

bool Match(std::string_view name, std::string_view mask, bool sets) {
  // Iterative matcher with one back-track point for the last '*': linear in
  // practice and never recursive, whatever the mask holds.
  size_t n = 0, m = 0;
  size_t star_m = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size()) {
      char mc = mask[m];
      if (mc == '*') {
        star_m = ++m;
        star_n = n;
        continue;
      }
      if (mc == '?') {
        ++n;
        ++m;
        continue;
      }
      if (mc == '[' && sets) {
        size_t end;
        bool valid;
        bool ok = MatchSet(mask, m + 1, name[n], end, valid);
        if (valid) {
          if (ok) {
            ++n;
            m = end;
            continue;
          }
        } else if (Fold(name[n]) == '[') {
          ++n;
          ++m;
          continue;
        }
      } else if (Fold(mc) == Fold(name[n])) {
        ++n;
        ++m;
        continue;
      }
    }
    if (star_m == std::string_view::npos) return false;
    m = star_m;
    n = ++star_n;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool MatchWithDotRule(std::string_view name, std::string_view mask, bool sets) {
  if (Match(name, mask, sets)) return true;
  // "name.*" also matches "name": a mask's trailing ".*" may match nothing.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return Match(name, mask.substr(0, mask.size() - 2), sets);
  return false;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchWithDotRule(name, mask, true);
}

bool MatchesFindMask(std::string_view name, std::string_view mask) {
  return MatchWithDotRule(name, mask, false);
}

}  // namespace quarno
