/*
 * Byte-wise string helpers for replacing and deleting text, finding words between delimiters, and
 * scrambling text to hexadecimal and back. They share no state, and a multi-byte character is
 * handled as separate bytes. XorDecode gives back the original text only with the key that
 * XorEncode used.
 */
#include "controls/storage/text_routines.hpp"

namespace quarno {

namespace {

bool IsDelimiter(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement) {
  // An empty search would match at the same position for ever, and the loop below would not end.
  if (search.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t found = text.find(search, pos);
    if (found == std::string_view::npos) break;
    out.append(text.substr(pos, found - pos));
    out.append(replacement);
    pos = found + search.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string DelChars(std::string_view text, char c) {
  std::string out;
  for (char ch : text) {
    if (ch != c) out += ch;
  }
  return out;
}

int WordCount(std::string_view text, std::string_view delimiters) {
  int count = 0;
  bool in_word = false;
  for (char c : text) {
    const bool delimiter = IsDelimiter(c, delimiters);
    // A word counts at its first character, so extra delimiters add nothing: ",a,,b," split at ","
    // has two words.
    if (!delimiter && !in_word) ++count;
    in_word = !delimiter;
  }
  return count;
}

int WordPosition(int n, std::string_view text, std::string_view delimiters) {
  int count = 0;
  bool in_word = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool delimiter = IsDelimiter(text[i], delimiters);
    if (!delimiter && !in_word) {
      ++count;
      // For "ab, cd" with the delimiters ", " the second word starts at index 4, so 5 is returned.
      // An n below 1 matches nothing and gives 0.
      if (count == n) return static_cast<int>(i) + 1;
    }
    in_word = !delimiter;
  }
  return 0;
}

std::string ExtractWord(int n, std::string_view text, std::string_view delimiters) {
  const int position = WordPosition(n, text, delimiters);
  if (position == 0) return "";
  std::string word;
  for (size_t i = static_cast<size_t>(position) - 1; i < text.size(); ++i) {
    if (IsDelimiter(text[i], delimiters)) break;
    word += text[i];
  }
  return word;
}

std::string XorEncode(std::string_view key, std::string_view text) {
  if (key.empty()) return std::string(text);
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // The unsigned casts keep the shift below from giving a negative index for bytes above 127. As
    // an example, 'A' (0x41) with the key character 'k' (0x6b) gives 0x2a, written "2a".
    const unsigned char c =
        static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(key[i % key.size()]);
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

std::string XorDecode(std::string_view key, std::string_view text) {
  if (key.empty()) return std::string(text);
  std::string out;
  // Whole pairs only: a damaged value with an odd length loses its last digit.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    // A bad pair still yields one character, so later pairs stay aligned with the key. The 32 is
    // combined with the key too: "zz" under 'k' gives 'K'.
    const int value = (high < 0 || low < 0) ? 32 : high * 16 + low;
    const size_t index = i / 2;
    out += static_cast<char>(value ^ static_cast<unsigned char>(key[index % key.size()]));
  }
  return out;
}

}  // namespace quarno
