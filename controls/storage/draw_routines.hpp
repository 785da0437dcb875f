// Small bitmap routines the menus and controls share, and the two cursors the
// controls add to the screen's list.
#pragma once

#include <QImage>
#include <QPicture>

#include "platform/gui/canvas.hpp"
#include "platform/gui/screen_cursors.hpp"

namespace quarno {

inline constexpr TCursor crVxHand = 14000;
inline constexpr TCursor crVxDrag = 14001;

// Puts the hand and drag cursors under their numbers; the program does this
// once when it starts.
void InstallVxCursors();

// The transparent colour of a bitmap: its bottom-left pixel.
TColor TransparentColorOf(const QImage& bitmap);

// Cell number `index` of a picture cut into `columns` x `rows` cells (both at
// least 1, the index at least 0), as a bitmap of the cell's size. A bitmap's
// cell is copied as it is (so its transparent colour stays); any other picture
// is drawn, offset, on silver.
QImage CopyCell(const QImage& bitmap, int columns, int rows, int index);
QImage CopyCell(const QPicture& picture, int width, int height, int columns, int rows,
                int index);

// Draws `bitmap`'s part `source` into `dest`, stretched, leaving out every pixel
// of the transparent colour (none with clNone).
void StretchTransparent(TCanvas& canvas, const TRect& dest, const QImage& bitmap,
                        const TRect& source, TColor transparent);
// The whole bitmap at a point, without its transparent colour.
void DrawTransparentBitmap(TCanvas& canvas, int x, int y, const QImage& bitmap,
                           TColor transparent);
// The greyed look of a disabled image: every pixel that is not the transparent
// colour painted in the highlight colour one pixel down and right, then in the
// shadow colour in place.
void DrawDisabledImage(TCanvas& canvas, int x, int y, const QImage& image, TColor transparent);

// The colour's RGB value marked for the nearest palette entry.
constexpr TColor PaletteColor(TColor rgb) { return rgb | 0x02000000; }
TColor PaletteColorOf(TColor color);
constexpr int Max(int a, int b) { return a > b ? a : b; }

}  // namespace quarno
