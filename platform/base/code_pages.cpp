/*
 * Converts text between two 8-bit code pages and UTF-8, and guesses which encoding an archive name
 * is in. Decoding looks each byte up in a table and appends it as UTF-8; encoding runs the strict
 * decoder and searches a reverse table that is filled from the same lookup, so both directions
 * agree. The name functions at the end keep valid UTF-8 as it is and fall back to a code page
 * otherwise. The only shared state is the pair of reverse tables, which do not change once built.
 */
#include "platform/base/code_pages.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace quarno {

namespace {

// windows-1252 0x80..0x9F; the unassigned slots keep their C1 control value so a
// round trip never loses the byte. 0xA0..0xFF equal their code points.
// clang-format off
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

// DOS code page 437, 0x80..0xFF.
// clang-format off
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

void AppendUtf8(std::string& out, char32_t cp) {
  // Each branch puts the length in the lead byte and six bits in each byte after it: U+20AC
  // becomes E2 82 AC. The callers pass only table values or plain bytes, so no range check is
  // made.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one strict UTF-8 sequence at `i`; false (and `i` past the bad lead byte)
// on anything malformed.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra;
  char32_t min;
  // C0 and C1 are left out because they could only start overlong forms; F5 and above would pass
  // U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    min = 0x80;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    min = 0x800;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    min = 0x10000;
    cp = b0 & 0x07;
  } else {
    ++i;
    return false;
  }
  // The sequence needs `extra` bytes beyond the lead, so a text that ends inside it is malformed.
  if (s.size() - i <= static_cast<size_t>(extra)) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so a good character after a broken sequence survives: E2 41
      // fails once and then yields "A".
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the minimum
  // 0x800, and ED A0 80 gives the surrogate D800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += static_cast<size_t>(extra) + 1;
  return true;
}

// Reverse tables are built once: code point -> byte for 0x80..0xFF.
struct ReverseTable {
  std::array<char32_t, 128> cps{};
  explicit ReverseTable(CodePage page) {
    // The counter is an int because an unsigned char could never pass 0xFF and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b)
      cps[b - 0x80] = CodePageToCodePoint(page, static_cast<unsigned char>(b));
  }
  // A linear search over 128 entries; slot k stands for byte 0x80 + k. `byte` is set only on
  // success.
  bool Find(char32_t cp, char& byte) const {
    for (size_t k = 0; k < cps.size(); ++k)
      if (cps[k] == cp) {
        byte = static_cast<char>(0x80 + k);
        return true;
      }
    return false;
  }
};

const ReverseTable& Reverse(CodePage page) {
  // Function-local statics are initialised once even when several threads arrive together.
  static const ReverseTable cp1252(CodePage::Windows1252);
  static const ReverseTable cp437(CodePage::Dos437);
  return page == CodePage::Windows1252 ? cp1252 : cp437;
}

}  // namespace

char32_t CodePageToCodePoint(CodePage page, unsigned char b) {
  if (b < 0x80) return b;
  if (page == CodePage::Dos437) return kCp437High[b - 0x80];
  // The windows-1252 table has just 32 slots; from 0xA0 up the byte is its own code point.
  if (b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

std::string CodePageToUtf8(CodePage page, std::string_view bytes) {
  std::string out;
  // A starting size only: some characters, such as U+20AC, take three bytes, and the string then
  // grows.
  out.reserve(bytes.size() * 2);
  // The cast matters where char is signed: a high byte would otherwise turn negative before the
  // lookup.
  for (char c : bytes) AppendUtf8(out, CodePageToCodePoint(page, static_cast<unsigned char>(c)));
  return out;
}

bool Utf8ToCodePage(CodePage page, std::string_view utf8, std::string& out, char replacement) {
  // `utf8` must not be a view into `out`, which is emptied before the input is read.
  out.clear();
  out.reserve(utf8.size());
  bool exact = true;
  const ReverseTable& table = Reverse(page);
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) {
      // One replacement for each failed decode, not for each damaged character: a text ending in
      // E2 82 yields two.
      out += replacement;
      exact = false;
      continue;
    }
    char byte;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (table.Find(cp, byte)) {
      out += byte;
    } else {
      out += replacement;
      exact = false;
    }
  }
  // `out` is complete even when this is false.
  return exact;
}

std::string Utf8ToCodePage(CodePage page, std::string_view utf8, char replacement) {
  std::string out;
  Utf8ToCodePage(page, utf8, out, replacement);
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  return CodePageToUtf8(CodePage::Windows1252, bytes);
}
std::string Utf8ToCp1252(std::string_view utf8) {
  return Utf8ToCodePage(CodePage::Windows1252, utf8);
}
std::string Cp437ToUtf8(std::string_view bytes) { return CodePageToUtf8(CodePage::Dos437, bytes); }
std::string Utf8ToCp437(std::string_view utf8) { return Utf8ToCodePage(CodePage::Dos437, utf8); }

// Empty input counts as valid.
bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  char32_t cp;
  while (i < bytes.size()) {
    // Names are mostly plain ASCII: its bytes are passed over without decoding,
    // eight at a time where they can be.
    uint64_t word = 0;
    if (bytes.size() - i >= sizeof word) {
      // memcpy allows any alignment. The mask tests the top bit of all eight bytes, so byte order
      // does not matter.
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        i += sizeof word;
        continue;
      }
    }
    // Reached for the last few bytes and for words holding a non-ASCII byte; single steps lead up
    // to that byte.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!DecodeUtf8(bytes, i, cp)) return false;
  }
  return true;
}

std::string ArchiveNameToUtf8(std::string_view bytes, bool utf8_flag) {
  (void)utf8_flag;  // Flagged or not, valid UTF-8 is taken as it is.
  // C3 A9 therefore stays one character, though code page 437 would read two; a lone 81 is not
  // valid UTF-8 and becomes U+00FC.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp437ToUtf8(bytes);
}

std::string LegacyNameToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // The fallback page decides the result: a lone E9 is U+00E9 here, but U+0398 through
  // ArchiveNameToUtf8.
  return Cp1252ToUtf8(bytes);
}

}  // namespace quarno
