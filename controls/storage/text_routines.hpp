// Text helpers shared by the settings components and the menus.
#pragma once

#include <string>
#include <string_view>

namespace quarno {

// Every occurrence of `search` replaced by `replacement`, scanning left to
// right; replaced text is never scanned again. An empty search changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement);
// The text without any occurrence of `c` (the menus drop "&" this way).
std::string DelChars(std::string_view text, char c);

// Words are maximal runs of characters that are not in `delimiters`.
int WordCount(std::string_view text, std::string_view delimiters);
// 1-based position of the n-th word (n from 1); 0 when there is none.
int WordPosition(int n, std::string_view text, std::string_view delimiters);
// The n-th word (n from 1); empty when there is none.
std::string ExtractWord(int n, std::string_view text, std::string_view delimiters);

// The keyed scrambling of stored values: each character combined by exclusive
// or with the key's character at the same position (the key repeating), written
// as two lower-case hexadecimal digits. An empty key leaves the text as it is.
std::string XorEncode(std::string_view key, std::string_view text);
// The reverse: two digits at a time (a pair that is not hexadecimal counts as
// 32); a single digit left over at the end is ignored.
std::string XorDecode(std::string_view key, std::string_view text);

}  // namespace quarno
