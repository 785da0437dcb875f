// The editor's built-in strip of ten bookmark pictures, one per bookmark
// number, drawn once and shared by every editor.
#pragma once

#include <QImage>

namespace quarno {

inline constexpr int kBookmarkGlyphCount = 10;

class TCodeInternalImage {
 public:
  int ImageWidth() const;
  int ImageHeight() const;
  // Centred in a row at least as high as the picture, else its middle band;
  // nothing for a number outside the strip.
  void Draw(class QPainter& painter, int number, int x, int y, int line_height) const;
  static const QImage& Strip();
};

}  // namespace quarno
