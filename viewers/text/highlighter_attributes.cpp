/*
 * Stores one attribute's colours and font style, reports changes to them through OnChange, and
 * reads or writes them in the registry. The setters and CopyFrom compare before they report, so
 * storing equal values stays silent. Both loaders hand what they read to the setters and so notify
 * in the same way. The loader for a development environment's settings checks its whole input
 * before it stores anything, while the attribute's own loader takes whichever values it finds.
 */
#include "viewers/text/highlighter_attributes.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/base/registry.hpp"

namespace quarno {
namespace {

// Both registry layouts store a position in this table, so the order of the entries must not
// change.
constexpr TColor kIdeColors[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// A colour index of the table, or nothing for text that is not one (an index
// outside 0..15 would read past the table).
std::optional<int> ParseColorIndex(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int value = -1;
  // from_chars skips no blanks, hence the trimming above, and it may stop early, hence the test of
  // the end pointer: " 12 " gives 12, while "12x", "16" and blank text give nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 15) return std::nullopt;
  return value;
}

// Anything but "FALSE" (in any case) and "0" counts as true, so "True", "1" and "-1" all do.
bool IdeTrue(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
  return value != "FALSE" && value != "0";
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma the count is npos minus start, still far beyond the text, and substr
    // cuts it at the end. Empty fields are kept, so positions stay fixed: "a,,b" gives three
    // fields.
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

// Unlike the loaders, which refuse an index outside 0..15, this answers it with clNone.
TColor IdeColor(int index) { return index >= 0 && index < 16 ? kIdeColors[index] : clNone; }

void TCodeHighlighterAttributes::SetBackground(TColor value) {
  if (background_ == value) return;
  // Stored before the call, so the handler reads the new value, and a handler that sets the same
  // value again returns at the test above.
  background_ = value;
  Changed();
}

void TCodeHighlighterAttributes::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  Changed();
}

void TCodeHighlighterAttributes::SetStyle(TFontStyles value) {
  if (style_ == value) return;
  style_ = value;
  Changed();
}

// Snapshots the current values without notifying. Later setter calls leave the snapshot alone, so
// call this once the initial values are in place.
void TCodeHighlighterAttributes::TakeDefaults() {
  default_background_ = background_;
  default_foreground_ = foreground_;
  default_style_ = style_;
}

void TCodeHighlighterAttributes::CopyFrom(const TCodeHighlighterAttributes& source) {
  if (&source == this) return;
  name_ = source.name_;
  // Must be compared before the assignments below overwrite the old values. A new name alone does
  // not notify, and this attribute keeps its own defaults and handler.
  const bool changed = background_ != source.background_ || foreground_ != source.foreground_ ||
                       style_ != source.style_;
  background_ = source.background_;
  foreground_ = source.foreground_;
  style_ = source.style_;
  if (changed) Changed();
}

void TCodeHighlighterAttributes::Changed() {
  // Calling an empty std::function throws, so an attribute without a handler has to be skipped
  // here.
  if (OnChange) OnChange(*this);
}

bool TCodeHighlighterAttributes::LoadFromIdeRegistry(TRegistry& registry, HKEY root, const std::string& key,
                                                     bool old_style) {
  registry.SetRootKey(root);
  TColor background, foreground;
  TFontStyles style = 0;
  if (old_style) {
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name_)) return false;
    const std::vector<std::string> fields = SplitCommas(registry.ReadString(name_));
    // Fields 2 to 6 are used: style letters, default-foreground flag, default-background flag,
    // foreground index, background index. "0,0,BI,0,1,9,7" gives bold italic, foreground
    // kIdeColors[9] and background clWindow, because field 4 is "1".
    if (fields.size() < 7) return false;
    const auto fg_index = ParseColorIndex(fields[5]);
    const auto bg_index = ParseColorIndex(fields[6]);
    // Both indexes must be valid even where a default flag means that the index goes unused.
    if (!fg_index || !bg_index) return false;
    background = fields[4] == "1" ? clWindow : kIdeColors[*bg_index];
    foreground = fields[3] == "1" ? clWindowText : kIdeColors[*fg_index];
    const std::string& letters = fields[2];
    if (letters.find('B') != std::string::npos) style |= fsBold;
    if (letters.find('I') != std::string::npos) style |= fsItalic;
    if (letters.find('U') != std::string::npos) style |= fsUnderline;
  } else {
    if (!registry.OpenKeyReadOnly(key + "\\" + name_)) return false;
    for (const char* value : {"Foreground Color", "Background Color", "Bold", "Italic", "Underline",
                              "Default Foreground", "Default Background"}) {
      // One missing value refuses the whole key, before any of them is read.
      if (!registry.ValueExists(value)) return false;
    }
    const int fg_index = registry.ReadInteger("Foreground Color");
    const int bg_index = registry.ReadInteger("Background Color");
    if (fg_index < 0 || fg_index > 15 || bg_index < 0 || bg_index > 15) return false;
    background = IdeTrue(registry.ReadString("Default Background")) ? clWindow : kIdeColors[bg_index];
    foreground = IdeTrue(registry.ReadString("Default Foreground")) ? clWindowText : kIdeColors[fg_index];
    if (IdeTrue(registry.ReadString("Bold"))) style |= fsBold;
    if (IdeTrue(registry.ReadString("Italic"))) style |= fsItalic;
    if (IdeTrue(registry.ReadString("Underline"))) style |= fsUnderline;
  }
  // Reached after all checks have passed, so a false result leaves the attribute as it was. Unlike
  // CopyFrom, this can notify up to three times, once for each value that differs.
  SetBackground(background);
  SetForeground(foreground);
  SetStyle(style);
  return true;
}

bool TCodeHighlighterAttributes::LoadFromRegistry(TRegistry& registry) {
  // Opening the subkey moves the registry's current key, so the path is kept to return to the
  // parent afterwards; the next attribute can then be loaded from the same place.
  const std::string path = registry.CurrentPath();
  if (!registry.OpenKeyReadOnly(name_)) return false;
  if (registry.ValueExists("Background")) SetBackground(registry.ReadInteger("Background"));
  if (registry.ValueExists("Foreground")) SetForeground(registry.ReadInteger("Foreground"));
  // Keeps the four style bits and drops the rest: a stored 19 becomes 3, bold and italic. A
  // missing value leaves the current one in place.
  if (registry.ValueExists("Style")) SetStyle(registry.ReadInteger("Style") & 15);
  registry.OpenKeyReadOnly("\\" + path);
  return true;
}

bool TCodeHighlighterAttributes::SaveToRegistry(TRegistry& registry) const {
  const std::string path = registry.CurrentPath();
  if (!registry.OpenKey(name_, true)) return false;
  // Writes all three values, equal to the defaults or not, then goes back to the parent key as
  // LoadFromRegistry does.
  registry.WriteInteger("Background", background_);
  registry.WriteInteger("Foreground", foreground_);
  registry.WriteInteger("Style", style_);
  registry.OpenKey("\\" + path, false);
  return true;
}

}  // namespace quarno
