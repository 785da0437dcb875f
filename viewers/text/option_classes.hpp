// The editor's grouped options: selection colours, gutter and bookmark
// settings. Each tells its owner about a change through OnChange, fired only
// when a value really changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/gui/colors.hpp"
#include "platform/gui/screen_cursors.hpp"

namespace quarno {

using TOptionChange = std::function<void()>;

class TCodeSelectedColor {
 public:
  TColor Background() const { return background_; }
  TColor Foreground() const { return foreground_; }
  void SetBackground(TColor value);
  void SetForeground(TColor value);
  TOptionChange OnChange;

 private:
  TColor background_ = clHighlight;
  TColor foreground_ = clHighlightText;
};

class TCodeGutter {
 public:
  TColor Color() const { return color_; }
  int Width() const { return width_; }
  bool ShowLineNumbers() const { return show_line_numbers_; }
  int DigitCount() const { return digit_count_; }
  bool LeadingZeros() const { return leading_zeros_; }
  bool ZeroStart() const { return zero_start_; }
  int LeftOffset() const { return left_offset_; }
  int RightOffset() const { return right_offset_; }
  bool Visible() const { return visible_; }
  bool UseFontStyle() const { return use_font_style_; }
  bool AutoSize() const { return auto_size_; }
  int AutoDigitCount() const { return auto_digit_count_; }

  void SetColor(TColor value);
  // Negative widths and offsets become 0.
  void SetWidth(int value);
  void SetShowLineNumbers(bool value);
  // Clamped to 2..12; sets the automatic digit count too.
  void SetDigitCount(int value);
  void SetLeadingZeros(bool value);
  void SetZeroStart(bool value);
  void SetLeftOffset(int value);
  void SetRightOffset(int value);
  void SetVisible(bool value);
  void SetUseFontStyle(bool value);
  void SetAutoSize(bool value);

  // Everything but the font-style flag, then one OnChange.
  void Assign(const TCodeGutter& source);
  // Widens the digit count to the number of the last line when the gutter
  // sizes itself; otherwise the digit count is the set one.
  void AutoSizeDigitCount(int line_count);
  std::string FormatLineNumber(int line) const;
  int RealGutterWidth(int char_width) const;

  // The pointer's shape over the gutter; Assign leaves it alone.
  TCursor Cursor = crDefault;

  TOptionChange OnChange;

 private:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
  }

  TColor color_ = clBtnFace;
  int width_ = 30;
  bool show_line_numbers_ = false;
  int digit_count_ = 4;
  int auto_digit_count_ = 4;
  bool leading_zeros_ = false;
  bool zero_start_ = false;
  int left_offset_ = 16;
  int right_offset_ = 2;
  bool visible_ = true;
  bool use_font_style_ = false;
  bool auto_size_ = false;
};

// Pictures the gutter can draw for marks, in place of the built-in strip.
struct TCodeImageList {
  std::vector<QImage> images;
};

class TCodeBookMarkOpt {
 public:
  const std::shared_ptr<const TCodeImageList>& BookmarkImages() const { return images_; }
  bool DrawBookmarksFirst() const { return draw_bookmarks_first_; }
  bool EnableKeys() const { return enable_keys_; }
  bool GlyphsVisible() const { return glyphs_visible_; }
  int LeftMargin() const { return left_margin_; }
  int Xoffset() const { return x_offset_; }

  void SetBookmarkImages(std::shared_ptr<const TCodeImageList> value);
  void SetDrawBookmarksFirst(bool value);
  void SetEnableKeys(bool value);
  void SetGlyphsVisible(bool value);
  void SetLeftMargin(int value);
  void SetXoffset(int value);

  TOptionChange OnChange;

 private:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
  }

  std::shared_ptr<const TCodeImageList> images_;
  bool draw_bookmarks_first_ = true;
  bool enable_keys_ = true;
  bool glyphs_visible_ = true;
  int left_margin_ = 2;
  int x_offset_ = 12;
};

}  // namespace quarno
