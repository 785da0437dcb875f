// The ordinary caption label of the windows: text shortened by an ellipsis at
// its end or in the middle of a path, and aligned to the top, middle or bottom.
#pragma once

#include "controls/dialog/custom_label.hpp"

namespace quarno {

class TLabel95 : public TCustomLabel {
  Q_OBJECT
  Q_PROPERTY(TEllipsesStyle ShowEllipses READ ShowEllipses WRITE SetShowEllipses)
  Q_PROPERTY(TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE
                 SetVerticalAlignment)

 public:
  enum TEllipsesStyle { esNone, esEnd, esPath };
  Q_ENUM(TEllipsesStyle)
  enum TVerticalAlignment { vaTop, vaCenter, vaBottom };
  Q_ENUM(TVerticalAlignment)

  explicit TLabel95(QWidget* parent = nullptr) : TCustomLabel(parent) {}

  TEllipsesStyle ShowEllipses() const { return show_ellipses_; }
  // Any ellipsis switches AutoSize off: the text is shortened to the label.
  void SetShowEllipses(TEllipsesStyle style);
  TVerticalAlignment VerticalAlignment() const { return vertical_alignment_; }
  void SetVerticalAlignment(TVerticalAlignment alignment);

  unsigned DrawTextFlags() const override;

 private:
  TEllipsesStyle show_ellipses_ = esNone;
  TVerticalAlignment vertical_alignment_ = vaTop;
};

}  // namespace quarno
