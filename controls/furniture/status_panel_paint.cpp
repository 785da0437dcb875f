// How the status bar draws one panel: the bevel, then the panel's content in an
// off-screen bitmap copied onto the bar in one step.
#include <QPainter>

#include "controls/furniture/mul_div.hpp"
#include "controls/furniture/status_bar.hpp"
#include "controls/storage/draw_routines.hpp"

namespace quarno {
namespace {

using Panel = TfxStatusPanel;

// Auto-fit outranks the alignment and centres the text. Left alignment adds no flag, because
// DT_LEFT is zero.
unsigned TextFlags(const Panel& panel) {
  unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (panel.AutoFit() || panel.Alignment() == Panel::taCenter) flags |= DT_CENTER;
  else if (panel.Alignment() == Panel::taRightJustify) flags |= DT_RIGHT;
  return flags;
}

void DrawTextPanel(TCanvas& c, Panel& panel, TRect r, const std::string& text, TColor color) {
  unsigned flags = TextFlags(panel);
  // Keeps right-aligned text one pixel clear of the edge.
  if (flags & DT_RIGHT) r.Right -= 1;
  if (panel.PanelType() == Panel::sptEllipsisText) flags |= DT_END_ELLIPSIS;
  if (panel.PanelType() == Panel::sptEllipsisPath) flags |= DT_PATH_ELLIPSIS;
  c.Font.Color = color;
  c.Brush.Style = bsClear;
  c.DrawText(text, r, flags);
}

void DrawGlyphPanel(TCanvas& c, Panel& panel, TRect r, TColor text_color) {
  const QImage& glyph = panel.Glyph();
  const std::string& text = panel.Text();
  // The extra 2 is the gap between glyph and text, counted only when there is text to separate.
  const int text_width = text.empty() ? 0 : c.TextWidth(text) + 2;
  int x = r.Left;
  if (panel.AutoFit() || panel.Alignment() == Panel::taCenter) {
    // Centres glyph and text as one block: in a 100-pixel area a 16-pixel glyph with 40-pixel text
    // starts at (100 - 16 - 42) / 2 = 21, and the text at 39.
    x = r.Left + (RectWidth(r) - glyph.width() - text_width) / 2;
  } else if (panel.Alignment() == Panel::taRightJustify) {
    x = r.Right - glyph.width();
  }
  if (!glyph.isNull()) {
    const int y = r.Top + (RectHeight(r) - glyph.height()) / 2;
    DrawTransparentBitmap(c, x, y, glyph, TransparentColorOf(glyph));
  }
  if (text.empty()) return;
  TRect t = r;
  // Right-aligned, the glyph holds the right edge and the text ends 2 pixels before it; otherwise
  // the text follows the glyph. A null glyph has zero width, so the text takes its place, still 2
  // pixels in.
  if (panel.Alignment() == Panel::taRightJustify && !panel.AutoFit()) {
    t.Right = x - 2;
    t.Left = r.Left;
  } else {
    t.Left = x + glyph.width() + 2;
  }
  c.Font.Color = text_color;
  c.Brush.Style = bsClear;
  unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (panel.Alignment() == Panel::taRightJustify && !panel.AutoFit()) flags |= DT_RIGHT;
  c.DrawText(text, t, flags);
}

void DrawPercentGauge(TCanvas& c, Panel& panel, TRect r, TColor bar_color, TColor font_color) {
  const TfxGaugeAttrs& g = *panel.GaugeAttrs();
  // Both parts share the edge at r.Left + filled, so they neither overlap nor leave a gap: 200
  // pixels at 25 percent give 50 filled and 150 in the bar's colour.
  const int filled = MulDiv(RectWidth(r), g.Position(), 100);
  const TRect done = Rect(r.Left, r.Top, r.Left + filled, r.Bottom);
  const TRect rest = Rect(r.Left + filled, r.Top, r.Right, r.Bottom);
  c.Brush.Style = bsSolid;
  c.Brush.Color = g.Color();
  c.FillRect(done);
  c.Brush.Color = bar_color;
  c.FillRect(rest);
  const std::string caption =
      panel.Text().empty() ? std::to_string(g.Position()) + "%" : panel.Text();
  QPainter& p = c.Painter();
  // The caption changes colour where the filled part ends.
  for (const auto& [clip, color] : {std::pair{done, g.TextColor()}, std::pair{rest, font_color}}) {
    // At 0 or 100 percent one part has no width and so no share of the caption.
    if (IsRectEmpty(clip)) continue;
    p.save();
    p.setClipRect(ToQRect(clip));
    // Both passes lay the caption out in the whole area, so a letter cut by the clip edge
    // continues exactly in the other colour.
    TRect box = r;
    c.Font.Color = color;
    c.Brush.Style = bsClear;
    c.DrawText(caption, box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
    p.restore();
  }
}

void DrawBall(TCanvas& c, Panel& panel, TRect r) {
  // The ball takes the middle third of the height plus what the division leaves over: 20 pixels
  // give third = 6 and d = 8.
  const int third = RectHeight(r) / 3;
  r.Top += third;
  r.Bottom -= third;
  const int d = RectHeight(r);
  const TColor color = panel.GaugeAttrs()->Color();
  c.Brush.Style = bsSolid;
  c.Brush.Color = color;
  c.Pen.Color = color;
  const int left = r.Left + panel.GaugeOffset();
  c.Ellipse(left - 1, r.Top - 1, left + d + 1, r.Bottom + 1);
}

void DrawStrip(TCanvas& c, Panel& panel, TRect r) {
  const QImage& strip = panel.GradientStrip(RectHeight(r));
  QPainter& p = c.Painter();
  p.save();
  // Whatever part of the strip the offset puts beyond the content area must not paint over the
  // panel's border.
  p.setClipRect(ToQRect(r));
  // Moving left the strip is mirrored, so the gauge colour always leads.
  const QImage shown = panel.GaugeStep() < 0 ? strip.mirrored(true, false) : strip;
  p.drawImage(r.Left + panel.GaugeOffset(), r.Top, shown);
  p.restore();
}

}  // namespace

void TfxStatusBar::DrawPanel(TCanvas& canvas, int index) {
  Panel& panel = panels_->Items(index);
  TRect r = PanelRect(index);
  if (panel.Bevel() != Panel::pbNone) {
    // Frame3D gets a copy, so r is still the full panel rectangle when the handlers below receive
    // it.
    TRect frame = r;
    const bool lowered = panel.Bevel() == Panel::pbLowered;
    Frame3D(canvas, frame, lowered ? clBtnShadow : clBtnHighlight,
            lowered ? clBtnHighlight : clBtnShadow, 1);
  }
  // Runs before the content whatever the panel type, so unless the panel is owner-drawn, the
  // bitmap later covers what this handler drew inside the frame.
  if (OnDrawPanel) OnDrawPanel(*this, panel, r);
  if (panel.PanelType() == Panel::sptOwnerDraw) {
    if (panel.OnDrawPanel) panel.OnDrawPanel(*this, panel, r);
    return;
  }
  // The outer pixel on each side is left to the bevel, even when there is none: a 50 x 20 panel
  // gets a 48 x 18 bitmap. Without the test below, a tiny panel would ask for an image without
  // size.
  InflateRect(r, -1, -1);
  if (IsRectEmpty(r)) return;
  QImage bitmap(RectWidth(r), RectHeight(r), QImage::Format_RGB32);
  {
    TCanvas c(bitmap);
    c.Font = font_;
    c.Brush.Color = color_;
    TRect work = Rect(0, 0, RectWidth(r), RectHeight(r));
    // Filled before the border width is taken off, so the border has the bar's colour too. A
    // disabled panel shows this background and nothing else.
    c.FillRect(work);
    if (panel.BorderWidth() != 0) InflateRect(work, -panel.BorderWidth(), -panel.BorderWidth());
    if (panel.Enabled()) {
      switch (panel.PanelType()) {
        case Panel::sptCapsLock: case Panel::sptNumLock: case Panel::sptScrollLock:
          // The text stays the same in both key states; only its colour tells them apart.
          DrawTextPanel(c, panel, work, panel.Text(), panel.KeyOn() ? font_.Color : clGrayText);
          break;
        case Panel::sptGlyph:
          DrawGlyphPanel(c, panel, work, font_.Color);
          break;
        case Panel::sptGauge:
          switch (panel.GaugeAttrs()->Style()) {
            case TfxGaugeAttrs::gsPercent: DrawPercentGauge(c, panel, work, color_, font_.Color); break;
            case TfxGaugeAttrs::gsIndeterminate: DrawBall(c, panel, work); break;
            case TfxGaugeAttrs::gsIndeterminate2: DrawStrip(c, panel, work); break;
          }
          break;
        default:
          // Date, time and ellipsis panels also end here, drawing whatever Text holds at the
          // moment.
          DrawTextPanel(c, panel, work, panel.Text(), font_.Color);
      }
    }
  }
  canvas.Draw(r.Left, r.Top, bitmap);
}

}  // namespace quarno
