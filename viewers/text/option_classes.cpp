/*
 * Stores option values and calls OnChange after a change, so a listener reads the new value. Most
 * setters go through Set, which compares first. The gutter also keeps an automatic digit count
 * beside the set one; number formatting and gutter width both use the automatic one.
 */
#include "viewers/text/option_classes.hpp"

#include <algorithm>

namespace quarno {

void TCodeSelectedColor::SetBackground(TColor value) {
  if (background_ == value) return;
  background_ = value;
  if (OnChange) OnChange();
}

void TCodeSelectedColor::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  if (OnChange) OnChange();
}

void TCodeGutter::SetColor(TColor value) { Set(color_, value); }
// The value is limited before Set compares it, so -5 on a width of 0 changes nothing and fires
// nothing.
void TCodeGutter::SetWidth(int value) { Set(width_, std::max(0, value)); }
void TCodeGutter::SetShowLineNumbers(bool value) { Set(show_line_numbers_, value); }
void TCodeGutter::SetLeadingZeros(bool value) { Set(leading_zeros_, value); }
void TCodeGutter::SetZeroStart(bool value) { Set(zero_start_, value); }
void TCodeGutter::SetLeftOffset(int value) { Set(left_offset_, std::max(0, value)); }
void TCodeGutter::SetRightOffset(int value) { Set(right_offset_, std::max(0, value)); }
void TCodeGutter::SetVisible(bool value) { Set(visible_, value); }
void TCodeGutter::SetUseFontStyle(bool value) { Set(use_font_style_, value); }
void TCodeGutter::SetAutoSize(bool value) { Set(auto_size_, value); }

void TCodeGutter::SetDigitCount(int value) {
  // 1 becomes 2 and 20 becomes 12 before the comparison.
  value = std::clamp(value, 2, 12);
  if (value == digit_count_) return;
  digit_count_ = value;
  auto_digit_count_ = value;
  if (OnChange) OnChange();
}

void TCodeGutter::Assign(const TCodeGutter& source) {
  // Fields are copied directly, since going through the setters could fire OnChange once for each.
  color_ = source.color_;
  visible_ = source.visible_;
  width_ = source.width_;
  show_line_numbers_ = source.show_line_numbers_;
  leading_zeros_ = source.leading_zeros_;
  zero_start_ = source.zero_start_;
  left_offset_ = source.left_offset_;
  digit_count_ = source.digit_count_;
  right_offset_ = source.right_offset_;
  auto_size_ = source.auto_size_;
  auto_digit_count_ = source.auto_digit_count_;
  if (OnChange) OnChange();
}

void TCodeGutter::AutoSizeDigitCount(int line_count) {
  if (!(visible_ && auto_size_ && show_line_numbers_)) {
    auto_digit_count_ = digit_count_;
    return;
  }
  const int last = zero_start_ ? line_count - 1 : line_count;
  // The set count is the minimum: with 4 set, 12000 lines give 5 and 50 lines give 4. An empty
  // text with zero start would end at -1, so it is raised to 0.
  const int digits = std::max(int(std::to_string(std::max(last, 0)).size()), digit_count_);
  if (digits != auto_digit_count_) {
    auto_digit_count_ = digits;
    if (OnChange) OnChange();
  }
}

std::string TCodeGutter::FormatLineNumber(int line) const {
  std::string text = std::to_string(zero_start_ ? line - 1 : line);
  if (int(text.size()) < auto_digit_count_) {
    text.insert(0, std::size_t(auto_digit_count_) - text.size(), ' ');
  }
  if (leading_zeros_) {
    for (int i = 0; i < auto_digit_count_ - 1 && text[std::size_t(i)] == ' '; ++i) text[std::size_t(i)] = '0';
  }
  return text;
}

int TCodeGutter::RealGutterWidth(int char_width) const {
  if (!visible_) return 0;
  // With the default offsets, four digits and 8-pixel characters this is 16 + 2 + 32 + 2 = 52;
  // width_ counts only when numbers are off.
  if (show_line_numbers_) return left_offset_ + right_offset_ + auto_digit_count_ * char_width + 2;
  return width_;
}

void TCodeBookMarkOpt::SetBookmarkImages(std::shared_ptr<const TCodeImageList> value) {
  // Compares the pointers, not the pictures, so an equal list in another object counts as a
  // change.
  if (images_ == value) return;
  images_ = std::move(value);
  if (OnChange) OnChange();
}
void TCodeBookMarkOpt::SetDrawBookmarksFirst(bool value) { Set(draw_bookmarks_first_, value); }
void TCodeBookMarkOpt::SetEnableKeys(bool value) { Set(enable_keys_, value); }
void TCodeBookMarkOpt::SetGlyphsVisible(bool value) { Set(glyphs_visible_, value); }
void TCodeBookMarkOpt::SetLeftMargin(int value) { Set(left_margin_, value); }
void TCodeBookMarkOpt::SetXoffset(int value) { Set(x_offset_, value); }

}  // namespace quarno
