/*
 * Paints text one character per cell on a painter it borrows, with fonts from the font stock. The
 * cell is measured in the base style, so it changes with the base font or base style, while
 * SetStyle only switches the font. The first BeginDrawing saves the painter's state, ExtTextOut
 * draws, and the last matching EndDrawing restores it. A drawer made from a fixed cell size has no
 * stock, and the font calls then leave its cell alone.
 */
#include "viewers/text/text_drawer.hpp"

#include <algorithm>

namespace quarno {

TheTextDrawer::TheTextDrawer(TFontStyles base_style, const TFont* base_font) : base_style_(base_style) {
  if (!base_font) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
  stock_ = std::make_unique<TheFontStock>(base_font);
  SetBaseFont(base_font);
}

TheTextDrawer::TheTextDrawer(int char_width, int char_height)
    : char_width_(std::max(1, char_width)), char_height_(std::max(1, char_height)) {}

TheTextDrawer::~TheTextDrawer() = default;

void TheTextDrawer::TakeCellSize() {
  // Measuring leaves the stock in the base style, so the callers set the style they want
  // afterwards.
  stock_->SetStyle(base_style_);
  char_width_ = std::max(1, stock_->GetCharAdvance());
  char_height_ = std::max(1, stock_->GetCharHeight());
}

void TheTextDrawer::SetBaseFont(const TFont* font) {
  if (!font) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
  ReleaseETODist();
  if (!stock_) return;
  stock_->SetBaseFont(font);
  TakeCellSize();
  SetStyle(font->Style);
}

void TheTextDrawer::SetBaseStyle(TFontStyles style) {
  if (style == base_style_) return;
  base_style_ = style;
  ReleaseETODist();
  if (!stock_) return;
  const TFontStyles current = stock_->Style();
  TakeCellSize();
  stock_->SetStyle(current);
}

void TheTextDrawer::SetStyle(TFontStyles style) {
  if (!stock_) return;
  stock_->SetStyle(style);
  // With no painter held, only the stock changes; BeginDrawing later hands its current font to the
  // painter.
  if (painter_) painter_->setFont(stock_->CurrentFont());
}

void TheTextDrawer::BeginDrawing(QPainter* painter) {
  if (painter_ == painter && painter) {
    ++nesting_;
    return;
  }
  if (!painter || painter_ || nesting_ != 0) {
    throw EheTextDrawerException("Assertion failure (CodeTextDrawer): BeginDrawing");
  }
  painter_ = painter;
  painter_->save();
  if (stock_) painter_->setFont(stock_->CurrentFont());
  painter_->setRenderHint(QPainter::TextAntialiasing, false);
  ++nesting_;
}

void TheTextDrawer::EndDrawing() {
  if (nesting_ < 1) throw EheTextDrawerException("Assertion failure (CodeTextDrawer): EndDrawing");
  // Inner calls only count down. The last one brings back the font, pen and render hints the
  // painter had before the first BeginDrawing.
  if (--nesting_ > 0) return;
  painter_->restore();
  painter_ = nullptr;
}

void TheTextDrawer::SetForeColor(TColor color) { fore_color_ = color; }
void TheTextDrawer::SetBackColor(TColor color) { back_color_ = color; }

void TheTextDrawer::SetCharExtra(int value) {
  if (value == char_extra_) return;
  char_extra_ = value;
  ReleaseETODist();
}

void TheTextDrawer::ExtTextOut(int x, int y, bool opaque, const TRect& clip, const QString& text) {
  if (qsizetype(distances_.size()) < text.size()) {
    // The array grows even when no painter is held. 70 characters give 64 + 64 = 128 entries.
    distances_.assign(std::size_t((text.size() & ~qsizetype(63)) + 64), GetCharWidth());
  }
  if (!painter_) return;
  const QRect clip_rect(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top);
  if (clip_rect.isEmpty()) return;
  painter_->save();
  // Intersecting respects a clip the caller has already set on the painter; the restore below
  // brings that clip back.
  painter_->setClipRect(clip_rect, Qt::IntersectClip);
  if (opaque && back_color_ != clNone) painter_->fillRect(clip_rect, ToQColor(back_color_));
  painter_->setPen(ToQColor(fore_color_));
  const int cell = GetCharWidth();
  const int ascent = painter_->fontMetrics().ascent();
  // Characters are placed one by one so each takes exactly one cell.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int cx = x + int(i) * cell;
    // With cells of 8 from x = 0 and a clip from 16 to 40, characters 0 and 1 are skipped, 2 to 4
    // are drawn and the loop stops at 5. A cell partly inside is drawn and cut by the clip.
    if (cx >= clip.Right) break;
    if (cx + cell <= clip.Left) continue;
    const QChar c = text[i];
    if (c == u' ') continue;
    // Control characters (a 0 byte among them) show as a visible mark.
    const QChar shown = c.unicode() < 32 ? QChar(0x2400 + c.unicode()) : c;
    painter_->drawText(cx, y + ascent, QString(shown));
  }
  painter_->restore();
}

void TheTextDrawer::ReleaseTemporaryResources() {
  if (stock_) stock_->ReleaseFontHandles();
}

}  // namespace quarno
