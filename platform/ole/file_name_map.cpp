/*
 * Converts names between UTF-8 and UTF-16, and packs them into or reads them out of a block of
 * NUL-ended names. The block functions go through the converters just for wide names; 8-bit names
 * are copied byte for byte, unchecked. Faulty text never makes a conversion fail: it turns into
 * U+FFFD and the rest is still read. AppendUtf8 does the encoding for Utf16ToUtf8 and for the wide
 * names of file-drop blocks.
 */
#include "platform/ole/file_name_map.hpp"

namespace quarno::ole {
// Each pass decodes one sequence. When it is bad, just its first byte is consumed and decoding
// resumes at the next one, so a valid character after a broken one survives.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    char32_t cp = 0xFFFD;
    // Length from the lead byte's high bits; 0 marks a stray continuation byte or a lead no
    // sequence starts with.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 1) {
      cp = c;
    } else if (len > 1 && i + len <= n) {
      char32_t v = c & (0x7F >> len);
      bool ok = true;
      for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        v = (v << 6) | (s[i + k] & 0x3F);
      }
      // Smallest value each length may carry, which rejects overlong forms: C0 80 decodes to 0,
      // below 0x80, so it gives two U+FFFD.
      static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kLeast[len] && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) cp = v;
      else len = 1;
    } else {
      len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the top bits give D83D, the low ten DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

bool ParseFileNameMap(const std::uint8_t* block, std::size_t size, bool wide, std::vector<std::string>& names) {
  names.clear();
  if (!block) return false;
  std::size_t unit = wide ? 2 : 1;
  std::size_t at = 0;
  while (at + unit <= size) {
    // One name: up to its NUL or the end of the block, whichever comes first.
    std::string name;
    std::u16string wide_name;
    while (at + unit <= size) {
      char16_t c = wide ? static_cast<char16_t>(block[at] | (block[at + 1] << 8)) : block[at];
      at += unit;
      // The NUL is already consumed here, so the next name starts right at `at`.
      if (c == 0) break;
      if (wide) wide_name.push_back(c);
      else name.push_back(static_cast<char>(c));
    }
    if (wide) name = Utf16ToUtf8(wide_name);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return !names.empty();
}

// Names must not be empty, since ParseFileNameMap takes an empty one for the end. Wide "a" comes
// out as 61 00 00 00 00 00.
GlobalMemory MakeFileNameMap(const std::vector<std::string>& names, bool wide) {
  GlobalMemory bytes;
  auto put = [&](char16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    if (wide) bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (const std::string& name : names) {
    if (wide) {
      for (char16_t unit : Utf8ToUtf16(name)) put(unit);
    } else {
      bytes.insert(bytes.end(), name.begin(), name.end());
    }
    put(0);
  }
  put(0);
  return bytes;
}

}  // namespace quarno::ole
