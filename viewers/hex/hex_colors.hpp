// The hex viewer's colour set. Every change calls the owner back so it can
// repaint; the odd and even column colours keep their inverses, used for
// selected bytes.
#pragma once

#include <functional>

#include "platform/gui/colors.hpp"

namespace quarno {

// Each of red, green and blue replaced by 255 minus it.
TColor InvertColor(TColor color);

class TColors {
 public:
  explicit TColors(std::function<void()> changed = {});

  TColor Offset() const { return offset_; }
  TColor OddColumn() const { return odd_; }
  TColor EvenColumn() const { return even_; }
  TColor PositionBackground() const { return position_background_; }
  TColor CursorFrame() const { return cursor_frame_; }
  TColor Background() const { return background_; }
  TColor ChangedText() const { return changed_text_; }
  TColor PositionText() const { return position_text_; }
  TColor ChangedBackground() const { return changed_background_; }
  TColor OddColumnInverse() const { return odd_inverse_; }
  TColor EvenColumnInverse() const { return even_inverse_; }

  void SetOffset(TColor c) { Set(offset_, c); }
  void SetOddColumn(TColor c);
  void SetEvenColumn(TColor c);
  void SetPositionBackground(TColor c) { Set(position_background_, c); }
  void SetCursorFrame(TColor c) { Set(cursor_frame_, c); }
  void SetBackground(TColor c) { Set(background_, c); }
  void SetChangedText(TColor c) { Set(changed_text_, c); }
  void SetPositionText(TColor c) { Set(position_text_, c); }
  void SetChangedBackground(TColor c) { Set(changed_background_, c); }

 private:
  void Set(TColor& field, TColor value);

  std::function<void()> changed_;
  TColor offset_ = clBlack;
  TColor odd_ = clBlue;
  TColor even_ = clNavy;
  TColor position_background_ = clMaroon;
  TColor cursor_frame_ = clNavy;
  TColor background_ = clWindow;
  TColor changed_text_ = clMaroon;
  TColor position_text_ = clWhite;
  TColor changed_background_ = 0xA8FFFF;
  TColor odd_inverse_;
  TColor even_inverse_;
};

}  // namespace quarno
