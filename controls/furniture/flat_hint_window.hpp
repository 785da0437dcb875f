// The flat hint window shown in place of tooltips: a borderless box placed
// diagonally beside the mouse pointer, with a strip on the side facing the
// pointer whose arrow points at the pointer's corner.
#pragma once

#include <string>

#include <QWidget>

#include "platform/gui/canvas.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

// Colours, width and font of the hint window, as a TFlatHint sets them.
struct FlatHintLook {
  TColor ColorBackground = clWhite;
  TColor ColorBorder = clBlack;
  TColor ColorArrowBackground = 0x53D2FF;
  TColor ColorArrow = clBlack;
  int MaxHintWidth = 200;
  TFont Font;
};

class TFlatHintWindow : public QWidget {
  Q_OBJECT

 public:
  // Which quarter of the screen the pointer was in.
  enum TArrowType { atTopLeft, atTopRight, atBottomLeft, atBottomRight };

  explicit TFlatHintWindow(QWidget* parent = nullptr);

  // The look in use: the program's flat hint's, or the defaults without one
  // (and the default width when the one set leaves no room for text).
  static FlatHintLook CurrentLook();

  // The window's size for a text: measured word-wrapped within the maximum
  // width less 22, plus 22 across and 6 down.
  QSize HintSize(const std::string& text) const;
  // Places the window beside the pointer (screen coordinates) and shows it.
  void ActivateHint(const std::string& text, QPoint pointer);
  // The same without showing: the rectangle the window takes.
  QRect HintRect(const std::string& text, QPoint pointer);

  TArrowType ArrowType() const { return arrow_type_; }
  const std::string& Text() const { return text_; }
  // Draws the window into an image of its size.
  void PaintTo(QImage& image) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FlatHintLook look_;
  std::string text_;
  TArrowType arrow_type_ = atTopLeft;
};

}  // namespace quarno
