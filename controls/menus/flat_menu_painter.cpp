/*
 * Measures and paints a single menu item on a canvas, without knowing the widget or action behind
 * it. Painting goes from back to front: background, selection, check mark, image column, then the
 * caption with its shortcut or arrow. The offset x, counted from the item's left edge, runs
 * through these steps, and each column that is drawn pushes it on, so their order decides where
 * the caption starts. Nothing is kept between calls; the settings, the item and the state flags
 * decide the result.
 */
#include "controls/menus/flat_menu_painter.hpp"

#include <algorithm>
#include <cmath>

#include "controls/storage/draw_routines.hpp"

namespace quarno {

namespace {

constexpr int kStrip = 24;
constexpr TColor kTextArea = 0xE1E1E1;
// Blue is the highest of a TColor's three bytes, so this is a light blue and 0x800000 is navy.
constexpr TColor kLoweredFace = 0xFFCFCF;
constexpr TColor kNavy = 0x800000;
constexpr TColor kGrey = 0x808080;
constexpr int kArrowWidth = 4;  // columns of the sub-menu arrow

bool IsSeparator(const FlatMenuItem& item) { return item.Caption == "-"; }

// The system's menu check mark (or bullet), black on white, as a glyph.
QImage CheckMark(int w, int h, bool bullet) {
  // At least one pixel each way, so that zero metrics still make a valid image.
  QImage mark(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  mark.fill(Qt::white);
  TCanvas c(mark);
  c.Pen.Color = clBlack;
  c.Brush.Color = clBlack;
  if (bullet) {
    c.Ellipse(w / 2 - 3, h / 2 - 3, w / 2 + 3, h / 2 + 3);
  } else {
    // Three strokes, each a pixel lower, make the mark thick. At 13 by 13 the first runs from (3,
    // 5) through (5, 7) to (10, 1).
    for (int d = 0; d < 3; ++d) {
      c.MoveTo(3, h / 2 - 1 + d);
      c.LineTo(5, h / 2 + 1 + d);
      c.LineTo(w - 3, h / 2 - 5 + d);
    }
  }
  return mark;
}

// A glyph: transparent on enabled items; greyed (embossed when asked) on
// disabled ones.
void DrawGlyph(TCanvas& c, int x, int y, const QImage& glyph, bool disabled, bool emboss, TColor shadow) {
  const TColor transparent = TransparentColorOf(glyph);
  if (!disabled) {
    DrawTransparentBitmap(c, x, y, glyph, transparent);
    return;
  }
  // The mask marks the pixels that are not transparent. They are all painted in one colour, so a
  // disabled glyph becomes a flat silhouette.
  QImage mask(glyph.size(), QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  for (int py = 0; py < glyph.height(); ++py) {
    for (int px = 0; px < glyph.width(); ++px) {
      if (FromQColor(QColor(glyph.pixel(px, py))) != ColorToRGB(transparent)) {
        mask.setPixel(px, py, qRgba(0, 0, 0, 255));
      }
    }
  }
  const auto paint = [&](int at_x, int at_y, TColor color) {
    for (int py = 0; py < mask.height(); ++py) {
      for (int px = 0; px < mask.width(); ++px) {
        if (qAlpha(mask.pixel(px, py)) != 0) c.SetPixel(at_x + px, at_y + py, ColorToRGB(color));
      }
    }
  };
  // The highlight goes first, a pixel right and down; the shadow then covers most of it and leaves
  // a light lower right edge.
  if (emboss) paint(x + 1, y + 1, clBtnHighlight);
  paint(x, y, shadow);
}

// The arrow of an item that opens a sub-menu: a small solid triangle at the
// far end of the item, pointing away from the caption, in the caption's
// colour. The desktop draws it over owner-drawn items; here nobody else does.
void DrawSubMenuArrow(TCanvas& c, TRect item, int m, TColor color, bool right_to_left) {
  const int mid = (item.Top + item.Bottom) / 2;
  // The columns run from the tip to the base. With a right edge of 100 and m of 4, the tip is at x
  // = 95 and the base, seven pixels high, at 92.
  for (int i = 0; i < kArrowWidth; ++i) {
    const int x = right_to_left ? item.Left + m + i : item.Right - m - 1 - i;
    const int half = i;  // widest at the base, one pixel at the tip
    for (int y = mid - half; y <= mid + half; ++y) c.SetPixel(x, y, ColorToRGB(color));
  }
}

}  // namespace

int MenuCheckMargin(const MenuMetrics& metrics) {
  // In the default rounding mode nearbyint takes halves to the even number: a width of 15 gives
  // 4.5 and so 4, where std::round would give 5.
  return static_cast<int>(std::nearbyint(metrics.CheckWidth * 0.3));
}

std::string StripAccelerator(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // A doubled mark yields one "&" and its second half is skipped; a single one is dropped,
      // even at the end. "&Save && Exit" becomes "Save & Exit".
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

QSize MeasureFlatMenuItem(const TCanvas& canvas, const FlatMenuSettings& s, const FlatMenuItem& item,
                          int widest_shortcut) {
  const MenuMetrics& mm = s.Metrics;
  // The tallest need wins. By default the menu height gives 19 - 2 = 17, while images 16 pixels
  // high ask for 20.
  int height = std::max({mm.MenuHeight - (mm.NewStyleShell ? 2 : 0), canvas.TextHeight("Ay"),
                         s.ImageHeight > 0 ? s.ImageHeight + 4 : 0});
  if (IsSeparator(item)) height = 8;
  int width = 0;
  if (!item.Bar) width += 2 * MenuCheckMargin(mm);
  // MinTextOffset holds the captions at a least distance even when there are no images.
  width += std::max(s.ImageWidth > 0 ? s.ImageWidth + 2 : 0, s.MinTextOffset);
  width += canvas.TextWidth(StripAccelerator(item.Caption));
  // The two tabs are reserved in a drop-down menu even if no item has a shortcut.
  if (!item.Bar) width += canvas.TextWidth("\t\t") + (widest_shortcut > 0 ? widest_shortcut + canvas.TextWidth(" ") : 0);
  return QSize(width, height);
}

void PaintFlatMenuItem(TCanvas& c, const FlatMenuSettings& s, const FlatMenuItem& item, TRect rect,
                       unsigned state) {
  const MenuMetrics& mm = s.Metrics;
  const int m = MenuCheckMargin(mm);
  const int cw = mm.CheckWidth, ch = mm.CheckHeight;
  const bool selected = (state & ODS_MENU_SELECTED) != 0;
  const bool disabled = (state & ODS_MENU_DISABLED) != 0;
  const bool checked = (state & ODS_MENU_CHECKED) != 0;
  // With the default metrics m is 4: a drop-down caption starts at 2 * 4 + 13 = 21 with check
  // marks on and at 10 without, a bar caption at 6. The image column below can move this.
  const bool drop_down = !item.Bar;

  // 1. Where the text starts.
  int x = drop_down ? (s.ShowCheckMarks ? 2 * m + cw : 2 * m + 2) : m + 2;
  const int min_offset = item.Bar ? 0 : s.MinTextOffset;

  // 2. Background: the text area, then the strip.
  c.Brush.Style = bsSolid;
  c.Brush.Color = kTextArea;
  c.FillRect(Rect(rect.Left + kStrip, rect.Top, rect.Right, rect.Bottom));
  c.Brush.Color = clBtnFace;
  c.FillRect(Rect(rect.Left, rect.Top, rect.Left + kStrip, rect.Bottom));

  // 3. Selection.
  if (selected && !disabled) {
    // The standard and owner-draw styles change no background here; in them the navy caption shows
    // the selection.
    switch (s.Style) {
      case msBtnLowered:
        c.Brush.Color = kLoweredFace;
        c.FillRect(Rect(rect.Left + kStrip, rect.Top, rect.Right, rect.Bottom));
        // The clear brush lets RoundRect add only its outline to the face just filled. Later fills
        // need the solid brush back.
        c.Brush.Style = bsClear;
        c.Pen.Color = kNavy;
        c.RoundRect(rect.Left + kStrip, rect.Top, rect.Right, rect.Bottom, 6, 6);
        c.Brush.Style = bsSolid;
        break;
      case msBtnRaised: {
        // Frame3D shrinks the rectangle it is given, so the rest of the item is laid out inside
        // the frame.
        TRect frame = rect;
        Frame3D(c, frame, clYellow, clGreen, 1);
        rect = frame;
        break;
      }
      case msXP:
        // This style swaps the two background colours of the strip and the text area.
        c.Brush.Color = kTextArea;
        c.FillRect(Rect(rect.Left, rect.Top, rect.Left + kStrip, rect.Bottom));
        c.Brush.Color = clBtnFace;
        c.FillRect(Rect(rect.Left + kStrip, rect.Top, rect.Right, rect.Bottom));
        break;
      default:
        break;
    }
  }
  // Read only now, because the raised style has moved the rectangle inwards.
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  // A selected item is not embossed unless grey text and highlight are the same device colour.
  const bool emboss_any = mm.NewStyleShell && (!selected || mm.GrayIsHighlight);
  const TColor shadow = selected ? clGrayText : clBtnShadow;

  // 4. The system's check mark.
  if (checked && drop_down && s.ShowCheckMarks) {
    // Centred in the space before x: with x at 21 and a mark 13 wide, it starts 4 pixels in.
    DrawGlyph(c, L + (x - cw) / 2, (T + B - ch) / 2, CheckMark(cw, ch, item.RadioItem), disabled, emboss_any, shadow);
  }

  // 5. The image column.
  int w0 = min_offset;
  // w0 is the least width of the image column: 18 for images 16 wide, or MinTextOffset if that is
  // larger.
  if (drop_down && s.ImageWidth > 0) w0 = std::max(w0, s.ImageWidth + 2);
  const bool has_graphic = !item.Graphic.isNull() && !IsSeparator(item);
  // Without check marks the column itself begins at the margin, so x goes back from 10 to 4 in a
  // drop-down item.
  if (!s.ShowCheckMarks && (has_graphic || w0 > 0)) x = m;

  // 6. The checked box behind the image.
  const bool boxed = checked && drop_down && !s.ShowCheckMarks &&
                     (s.Style == msStandard || s.Style == msOwnerDraw || s.Style == msXP);
  // The range also keeps the divisions by NumGlyphs below away from zero.
  const bool glyph_strip = !item.GraphicIsIcon && item.NumGlyphs >= 2 && item.NumGlyphs <= 5;
  const auto column_width = [&]() {
    // The same preference as in the drawing below: list image, graphic, empty column. A picture
    // wider than w0 widens the column for this item alone.
    if (!item.Image.isNull()) return std::max(w0, item.Image.width() + 2);
    if (has_graphic) {
      int gw = item.Graphic.width();
      if (glyph_strip) gw /= item.NumGlyphs;
      return std::max(gw + 2, w0);
    }
    return w0;
  };
  const int col = column_width();
  // The box reaches one pixel past the column on both sides: with L 0, x 4 and a column of 18, it
  // covers 3 up to, but not including, 23.
  TRect box = Rect(L + x - 1, T + 1, L + x - 1 + col + 2, B - 1);
  if (boxed && col > 0) {
    if (selected) {
      c.Brush.Color = clMenu;
      c.FillRect(box);
    } else {
      for (int py = box.Top; py < box.Bottom; ++py) {
        for (int px = box.Left; px < box.Right; ++px) {
          // Pixels whose coordinates are both even or both odd get the highlight, which makes a
          // fine checkerboard.
          c.SetPixel(px, py, ColorToRGB((px % 2) == (py % 2) ? clBtnHighlight : clMenu));
        }
      }
    }
    TRect frame = box;
    // Shadow at the top left and highlight at the bottom right make the box look pressed in.
    Frame3D(c, frame, shadow, clBtnHighlight, 1);
  }

  // 7. Image, graphic, or an empty column.
  if (!item.Image.isNull()) {
    const int ix = L + x + (col - item.Image.width()) / 2;
    const int iy = (T + B - item.Image.height()) / 2;
    // In the button styles a disabled image is always greyed as unselected.
    const bool button_style = s.Style == msBtnLowered || s.Style == msBtnRaised;
    const TColor image_shadow = button_style ? clBtnShadow : shadow;
    const bool emboss = button_style ? mm.NewStyleShell : emboss_any;
    DrawGlyph(c, ix, iy, item.Image, disabled, emboss, image_shadow);
    // The caption starts a margin after the column: 21 + 18 + 4 = 43 with check marks and images
    // 16 wide.
    x += col + m;
  } else if (has_graphic) {
    QImage glyph = item.Graphic;
    if (item.GraphicIsIcon) {
      // An icon carries its own transparency.
      c.Painter().drawImage(L + x + (col - glyph.width()) / 2, (T + B - glyph.height()) / 2, glyph);
    } else if (glyph_strip) {
      // The glyphs stand in the order normal, disabled, selected, checked, and disabled wins over
      // checked, checked over selected. A checked item with three glyphs has no glyph 3 and takes
      // the normal one.
      int index = disabled ? 1 : checked ? 3 : selected ? 2 : 0;
      if (index > item.NumGlyphs - 1) index = 0;
      const int gw = item.Graphic.width() / item.NumGlyphs;
      glyph = item.Graphic.copy(index * gw, 0, gw, item.Graphic.height());
      // Drawn as enabled even on a disabled item, since the strip brings its own disabled glyph.
      DrawGlyph(c, L + x + (col - gw) / 2, (T + B - glyph.height()) / 2, glyph, false, false, shadow);
    } else {
      DrawGlyph(c, L + x + (col - glyph.width()) / 2, (T + B - glyph.height()) / 2, glyph, disabled, emboss_any,
                shadow);
    }
    x += col + m;
  } else if (w0 > 0) {
    // Without a picture the box holds the check mark instead.
    if (boxed) {
      DrawGlyph(c, box.Left + 2 + (w0 - cw) / 2, (T + B - ch) / 2 + 1, CheckMark(cw, ch, item.RadioItem), disabled,
                emboss_any, shadow);
    }
    x += w0 + m;
  }

  // 9. The caption, or a separator's line.
  if (IsSeparator(item)) {
    c.Pen.Color = clBtnFace;
    c.Pen.Width = 2;
    c.MoveTo(L, (T + B) / 2);
    c.LineTo(R, (T + B) / 2);
    c.Pen.Width = 1;
    return;
  }
  // The clear brush keeps the selection visible behind the text.
  c.Brush.Style = bsClear;
  c.Font.Color = disabled ? kGrey : selected ? kNavy : clBlack;
  // Centring by a fixed sample text gives all captions the same height, whatever letters they
  // have.
  const int y = (T + B - c.TextHeight("Ay")) / 2;
  unsigned flags = DT_SINGLELINE | DT_EXPANDTABS;
  if (item.RightToLeft) flags |= DT_RIGHT | DT_RTLREADING;
  TRect text = Rect(L + x, y, R, B);
  c.DrawText(item.Caption, text, flags);
  // An item with a submenu shows its arrow and no shortcut. The column is counted from the start
  // of the caption.
  if (drop_down && !item.ShortCut.empty() && !item.HasSubItems) {
    const int w = item.ShortCutColumn >= 0 ? item.ShortCutColumn
                                           : c.TextWidth(StripAccelerator(item.Caption) + "\t\t");
    TRect shortcut = Rect(L + x + w, y, R, B);
    c.DrawText(item.ShortCut, shortcut, flags);
  }
  if (drop_down && item.HasSubItems) DrawSubMenuArrow(c, Rect(L, T, R, B), m, c.Font.Color, item.RightToLeft);
}

}  // namespace quarno
