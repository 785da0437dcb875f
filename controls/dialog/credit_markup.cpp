/*
 * Turns one line of marked-up text into runs that can be drawn one after another. The parser
 * gathers plain characters in a run and closes that run just before a tag changes the style or
 * colour, so each piece carries the state its text was written under. That state belongs to the
 * caller and outlives the call, which is why lines have to be parsed in drawing order. Malformed
 * tags are skipped and raise no error.
 */
#include "controls/dialog/credit_markup.hpp"

#include <cctype>
#include <cstdint>

namespace quarno {

namespace {

struct NamedColor {
  const char* name;
  TColor color;
};

// Red sits in the lowest byte and blue in the highest, so RED is 0x0000FF. The names must be upper
// case, because only the name looked up is converted.
constexpr NamedColor kColorNames[] = {
    {"RED", 0x0000FF},    {"GREEN", 0x008000},   {"AQUA", 0xFFFF00},  {"BLACK", 0x000000},
    {"BLUE", 0xFF0000},   {"DDKGRAY", 0x808080}, {"FUCHSIA", 0xFF00FF}, {"GRAY", 0x808080},
    {"LIME", 0x00FF00},   {"LTGRAY", 0xC0C0C0},  {"MAROON", 0x000080}, {"NAVY", 0x800000},
    {"OLIVE", 0x008080},  {"PURPLE", 0x800080},  {"SILVER", 0xC0C0C0}, {"TEAL", 0x808000},
    {"WHITE", 0xFFFFFF},  {"YELLOW", 0x00FFFF},
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Whether `line` holds `tag` at `pos`, the letter after "<" in any case.
bool TagAt(const std::string& line, size_t pos, const char* tag) {
  // `pos` must not be past the end of the line: the subtraction below is unsigned and would wrap
  // to a huge length.
  const std::string wanted = tag;
  if (line.size() - pos < wanted.size()) return false;
  return Upper(line.substr(pos, wanted.size())) == Upper(wanted);
}

bool HexDigits(const std::string& line, size_t pos, size_t count) {
  if (line.size() - pos < count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(line[pos + i]))) return false;
  }
  return true;
}

}  // namespace

bool CreditColorByName(const std::string& name, TColor& color) {
  const std::string upper = Upper(name);
  for (const NamedColor& entry : kColorNames) {
    if (upper == entry.name) {
      color = entry.color;
      return true;
    }
  }
  return false;
}

std::vector<CreditPiece> ParseCreditLine(const std::string& line, CreditTextState& state,
                                         TColor font_color) {
  std::vector<CreditPiece> pieces;
  // Starts false on every line, even when state.color was set by a tag on an earlier line, so a
  // gradient takes over again on the next line.
  bool color_tagged = false;
  std::string run;
  // Must run before any change to `state`, or the text already gathered would take the new look.
  // An empty run adds no piece.
  auto flush = [&] {
    if (!run.empty()) pieces.push_back({run, state.style, state.color, color_tagged});
    run.clear();
  };
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] != '<') {
      run += line[pos++];
      continue;
    }
    // Tested before the tags, so "<<b>" comes out as the text "<b>" and does not switch to bold.
    if (pos + 1 < line.size() && line[pos + 1] == '<') {
      run += '<';
      pos += 2;
      continue;
    }
    struct StyleTag {
      const char* open;
      const char* close;
      TFontStyle bit;
    };
    static constexpr StyleTag kStyles[] = {
        {"<b>", "</b>", fsBold}, {"<i>", "</i>", fsItalic}, {"<u>", "</u>", fsUnderline}};
    bool handled = false;
    for (const StyleTag& tag : kStyles) {
      if (TagAt(line, pos, tag.open) || TagAt(line, pos, tag.close)) {
        flush();
        const bool open = TagAt(line, pos, tag.open);
        state.style = open ? (state.style | tag.bit) : (state.style & ~tag.bit);
        pos += open ? 3 : 4;
        handled = true;
        break;
      }
    }
    if (handled) continue;
    if (TagAt(line, pos, "</c>") || TagAt(line, pos, "</n>")) {
      flush();
      state.color = font_color;
      color_tagged = false;
      pos += 4;
      continue;
    }
    if (TagAt(line, pos, "<c")) {
      flush();
      // The tag takes nine characters: "<c", six digits and ">" at pos + 8. "<c0000FF>" gives red,
      // in the table's byte order. Checking the digits first also keeps std::stoul from throwing.
      if (HexDigits(line, pos + 2, 6) && pos + 8 < line.size() && line[pos + 8] == '>') {
        state.color = static_cast<TColor>(std::stoul(line.substr(pos + 2, 6), nullptr, 16));
        color_tagged = true;
        pos += 9;
      } else {
        // Not a colour: the tag is left out, up to its ">" when it has one.
        const size_t close = line.find('>', pos);
        pos = close == std::string::npos ? pos + 1 : close + 1;
      }
      continue;
    }
    if (TagAt(line, pos, "<n")) {
      const size_t close = line.find('>', pos);
      if (close != std::string::npos) {
        flush();
        TColor named;
        // An unknown name leaves the colour as it was, yet the tag is still removed from the text.
        if (CreditColorByName(line.substr(pos + 2, close - pos - 2), named)) {
          state.color = named;
          color_tagged = true;
        }
        pos = close + 1;
        continue;
      }
    }
    // Any other "<" is dropped and the rest drawn as text.
    ++pos;
  }
  flush();
  return pieces;
}

std::string StripCreditTags(const std::string& line) {
  std::string text;
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == '<') {
      // A "<" with no ">" after it is kept as ordinary text.
      const size_t close = line.find('>', pos);
      if (close != std::string::npos) {
        pos = close + 1;
        continue;
      }
    }
    text += line[pos++];
  }
  return text;
}

TColor CreditGradientColor(TColor begin, TColor end, int k, int n) {
  if (n <= 0) return begin;
  auto channel = [&](int shift) {
    const int b = (begin >> shift) & 0xFF, e = (end >> shift) & 0xFF;
    // Dividing before multiplying loses the remainder: from 0 to 255 in 10 rows the step is 25, so
    // row 10 reaches 250 and not 255.
    const int step = (e - b) / n;  // div truncates toward zero
    return static_cast<std::uint8_t>(b + k * step);
  };
  return RGB(channel(0), channel(8), channel(16));
}

}  // namespace quarno
