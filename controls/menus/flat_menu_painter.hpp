// How the drawn main menu measures and paints one item: a 24-pixel strip for
// images, a light text area, the selection in one of five styles, check marks
// or checked boxes, the image, the caption and the shortcut column.
#pragma once

#include <string>

#include <QImage>

#include "platform/gui/canvas.hpp"

namespace quarno {

enum TFlatMenuStyle { msStandard, msOwnerDraw, msBtnLowered, msBtnRaised, msXP };

// Owner-draw state flags of an item.
inline constexpr unsigned ODS_MENU_SELECTED = 0x01;
inline constexpr unsigned ODS_MENU_DISABLED = 0x04;
inline constexpr unsigned ODS_MENU_CHECKED = 0x08;
inline constexpr unsigned ODS_MENU_DEFAULT = 0x20;

// What the desktop says about menus.
struct MenuMetrics {
  int CheckWidth = 13;
  int CheckHeight = 13;
  int MenuHeight = 19;
  // The shells that emboss disabled images and take two pixels off the height.
  bool NewStyleShell = true;
  // Whether grey text and the highlight map to the same device colour.
  bool GrayIsHighlight = false;
};

struct FlatMenuSettings {
  TFlatMenuStyle Style = msBtnLowered;
  bool ShowCheckMarks = true;
  int MinTextOffset = 0;
  // The width and height of the image list's images; 0 without one.
  int ImageWidth = 0;
  int ImageHeight = 0;
  MenuMetrics Metrics;
};

struct FlatMenuItem {
  std::string Caption;          // with its "&"; "-" is a separator
  std::string ShortCut;         // the shortcut's text, "" for none
  bool Bar = false;             // an item of the bar itself
  bool HasSubItems = false;
  bool RadioItem = false;
  bool RightToLeft = false;
  // An image from the image list (null: none, or an index outside the list).
  QImage Image;
  // A picture from the item's parameters; a bitmap of NumGlyphs glyphs side
  // by side when that is 2 to 5.
  QImage Graphic;
  int NumGlyphs = 1;
  // The graphic is an icon: drawn whole at its own size, never as glyphs.
  bool GraphicIsIcon = false;
  // The widest caption (without "&") followed by two tabs among the item's
  // siblings, where the shortcuts start; -1: the item's own.
  int ShortCutColumn = -1;
};

// m: the check-mark width times 0.3, halves to the even neighbour (13 -> 4).
int MenuCheckMargin(const MenuMetrics& metrics);
// The caption without its "&" marks ("&&" stays one "&").
std::string StripAccelerator(const std::string& caption);

// The item's height and width.
QSize MeasureFlatMenuItem(const TCanvas& canvas, const FlatMenuSettings& settings, const FlatMenuItem& item,
                          int widest_shortcut);

// Paints one item into its rectangle.
void PaintFlatMenuItem(TCanvas& canvas, const FlatMenuSettings& settings, const FlatMenuItem& item,
                       TRect rect, unsigned state);

}  // namespace quarno
