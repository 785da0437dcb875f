/*
 * Paints a grid of hex digits and characters over the bytes of data_ and turns keys and mouse
 * input into caret moves, selections and edits. The caret is a cell (col_, row_), which layout_
 * converts to a byte position and back; the selection is an inclusive byte range that exists while
 * anchor_ is not negative. An edit captures CaretState() first, passes it to data_ for Undo, and
 * then needs LayOut() if the size may have changed, because layout_ keeps its own copy of the
 * size. Painting goes through RenderImage(), which draws the visible rows into an image and
 * inverts the caret on top.
 */
#include "viewers/hex/hex_editor.hpp"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/base/code_pages.hpp"

namespace quarno {

namespace {

// The window message the control posts to itself on a change (the user
// range plus 2, with 7 as its first parameter); its handler fires
// OnStateChanged once the current input has been processed.
constexpr QEvent::Type kStateChangedEvent = static_cast<QEvent::Type>(QEvent::User + 2);
constexpr const char* kHexDigits = "0123456789ABCDEF";

class TStateChangedEvent : public QEvent {
 public:
  TStateChangedEvent() : QEvent(kStateChangedEvent) {}
  int wParam = 7;
};

// The digit of a digit key; with Shift held the keyboard reports the
// symbol printed above it (on the common layout), which counts the same.
int DigitOfKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  static const int kShifted[] = {Qt::Key_ParenRight, Qt::Key_Exclam,     Qt::Key_At,       Qt::Key_NumberSign,
                                 Qt::Key_Dollar,     Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                 Qt::Key_Asterisk,   Qt::Key_ParenLeft};
  // The index in the table is the digit: Shift+2 arrives as Key_At, which sits at index 2.
  for (int d = 0; d < 10; ++d)
    if (kShifted[d] == key) return d;
  return -1;
}

// Works by character ranges, so 'b' gives 98 - 97 + 10 = 11. Anything else gives -1, which makes
// TypeCharacter ignore the key.
int HexDigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

THexEditor::THexEditor(QWidget* parent)
    : QAbstractScrollArea(parent), colors_([this] { Repaint(); }) {
  // A negative row means the marker is not set.
  markers_.fill(-1);
  font_.Name = "Courier";
  font_.Size = 12;
  setFrameShape(QFrame::Box);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  data_.OnStateChanged = [this](bool direct) {
    if (!direct)
      PostStateChange();
    else if (OnStateChanged)
      OnStateChanged(*this);
  };
  data_.NewData("Untitled");
  // Comes last because it ends in LayOut(), which reads the size of the data created just above.
  SetEditorFont(font_);
}

// The callback captures this. It is removed before the members are destroyed, so nothing data_
// does while it is torn down can call back into the editor.
THexEditor::~THexEditor() { data_.OnStateChanged = nullptr; }

void THexEditor::PostStateChange() {
  // Qt takes ownership of a posted event and deletes it after delivery, so it must come from new
  // and must not be kept or freed here.
  QCoreApplication::postEvent(this, new TStateChangedEvent);
}

bool THexEditor::event(QEvent* e) {
  if (e->type() == kStateChangedEvent) {
    if (static_cast<TStateChangedEvent*>(e)->wParam == 7 && OnStateChanged) OnStateChanged(*this);
    // The event is consumed even when no handler is set; it means nothing to the base class.
    return true;
  }
  return QAbstractScrollArea::event(e);
}

bool THexEditor::LoadFromFile(const std::string& FileName) {
  const bool loaded = data_.LoadFromFile(FileName);
  // Runs after a failed load too: the data is then empty, and the old caret, selection and scroll
  // position no longer fit it.
  ShowFromStart();
  return loaded;
}

void THexEditor::Clear() {
  data_.NewData();
  ShowFromStart();
}

void THexEditor::ShowFromStart() {
  // The layout must learn the new size before the caret and scroll values are reset, since
  // UpdateScrollBars() works out its limits from the layout's row count.
  LayOut();
  ClearSelection();
  insert_mode_ = false;
  col_ = 2;
  row_ = 0;
  top_row_ = 0;
  UpdateScrollBars();
  Repaint();
}

// Measures the font once and derives everything painting needs from it: cell size, ascent, one
// prepared glyph per byte value and the smaller marker font. Ends with LayOut() so that column
// edges and scroll ranges follow the new cell size.
void THexEditor::SetEditorFont(const TFont& font) {
  font_ = font;
  qfont_ = ToQFont(font_);
  const QFontMetrics metrics(qfont_);
  char_width_ = std::max(1, metrics.horizontalAdvance(QStringLiteral("w")));
  row_height_ = metrics.boundingRect(QStringLiteral("yY")).height() + 2;
  ascent_ = metrics.ascent();
  // PaintCell indexes this list directly by character code, so it must hold exactly 256 entries in
  // byte order.
  glyphs_.clear();
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    QStaticText glyph(QString::fromStdString(Cp1252ToUtf8(std::string_view(&byte, 1))));
    glyph.setTextFormat(Qt::PlainText);
    glyph.prepare(QTransform(), qfont_);
    glyphs_.push_back(glyph);
  }
  TFont marker;
  marker.Name = "Arial";
  // Three quarters of the data font in whole numbers: 12 gives 9. The lower limit keeps tiny fonts
  // from reaching size 0.
  marker.Size = std::max(1, font_.Size * 3 / 4);
  marker_font_ = ToQFont(marker);
  LayOut();
}

// Brings everything derived from the geometry or the data size up to date; call it after either
// changes. The caret is clamped before the scroll bars are set.
void THexEditor::LayOut() {
  layout_.DataSize = data_.Size();
  // Holds one entry more than there are columns: entry c is the left edge of column c and the last
  // is the total width. Widths of 80, 20 and 10 give 0, 80, 100, 110.
  col_x_.assign(static_cast<std::size_t>(layout_.ColCount()) + 1, 0);
  for (int c = 0; c < layout_.ColCount(); ++c) col_x_[c + 1] = col_x_[c] + ColWidth(c);
  ClampCaret();
  UpdateScrollBars();
  Repaint();
}

// Counts whole rows only, so painting adds one for a row cut off at the bottom. The minimum of 1
// keeps paging and scrolling going in a very low window.
int THexEditor::VisibleRowCount() const { return std::max(1, viewport()->height() / row_height_); }

void THexEditor::UpdateScrollBars() {
  const std::int64_t rows = layout_.RowCount();
  // The highest top row that still fills the window: 100 rows with 20 visible give 80. Data that
  // fits the window gives 0.
  const std::int64_t max_top = std::max<std::int64_t>(0, rows - VisibleRowCount());
  // Past two thousand million lines the bar stops; the keys still reach them.
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::int64_t>(max_top, std::numeric_limits<int>::max())));
  verticalScrollBar()->setPageStep(VisibleRowCount());
  top_row_ = std::clamp<std::int64_t>(top_row_, 0, max_top);
  if (top_row_ <= std::numeric_limits<int>::max()) {
    // Without the blocker, setValue would lead back into scrollContentsBy and repaint in the
    // middle of this update.
    QSignalBlocker block(verticalScrollBar());
    verticalScrollBar()->setValue(static_cast<int>(top_row_));
  }
  const int total = col_x_.empty() ? 0 : col_x_.back();
  horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  // Read back after setRange, which may have cut the value when the grid became narrower or the
  // window wider.
  left_pixel_ = horizontalScrollBar()->value();
}

void THexEditor::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBars();
}

// Ignores the distances and takes the absolute values of the bars, so the view cannot drift from
// them.
void THexEditor::scrollContentsBy(int, int) {
  top_row_ = verticalScrollBar()->value();
  left_pixel_ = horizontalScrollBar()->value();
  Repaint();
}

// --- properties -------------------------------------------------------------------

void THexEditor::SetBytesPerLine(int value) {
  if (value < 1 || value > 256) throw EHexEditorError("Invalid BytesPerLine argument");
  if (value == layout_.BytesPerLine) return;
  // Column and row change meaning with the line length, so the caret is saved as a byte position
  // first. Byte 40 is in row 2 at 16 bytes per line and in row 5 at 8.
  const std::int64_t position = CaretPosition();
  const bool char_area = layout_.IsCharColumn(col_);
  const int nibble = char_area ? 0 : layout_.NibbleOf(col_);
  // Updates stay off until LayOut() has rebuilt the column edges, because in between they do not
  // match the layout.
  setUpdatesEnabled(false);
  layout_.BytesPerLine = value;
  MoveToPosition(position, char_area, nibble);
  LayOut();
  setUpdatesEnabled(true);
}

void THexEditor::SetBytesPerColumn(int value) {
  // A value below 1 is raised to 1, whereas SetBytesPerLine throws on a bad argument.
  layout_.BytesPerColumn = std::max(1, value);
  LayOut();
}

void THexEditor::SetTranslation(TTranslationType value) {
  if (value != translation_) {
    translation_ = value;
    Repaint();
  }
}

void THexEditor::SetOffsetDisplay(TOffsetDisplayStyle value) {
  layout_.OffsetDisplay = value;
  LayOut();
}

void THexEditor::SetOffsetSeparator(char value) {
  layout_.OffsetSeparator = value;
  Repaint();
}

void THexEditor::SetCaretStyle(TCaretStyle value) {
  caret_style_ = value;
  Repaint();
}

void THexEditor::SetFocusFrame(bool value) {
  focus_frame_ = value;
  Repaint();
}

void THexEditor::SetShowMarkerColumn(bool value) {
  layout_.ShowMarkerColumn = value;
  LayOut();
}

void THexEditor::SetSwapNibbles(bool value) {
  layout_.SwapNibbles = value;
  Repaint();
}

void THexEditor::SetMaskWhiteSpaces(bool value) {
  mask_white_spaces_ = value;
  Repaint();
}

void THexEditor::SetMaskChar(char value) {
  mask_char_ = static_cast<std::uint8_t>(value);
  Repaint();
}

void THexEditor::SetNoSizeChange(bool value) {
  no_size_change_ = value;
  // Applies the rule that insert mode needs a changeable size. Locking the size also clears
  // allow_insert_mode_, so unlocking it does not bring insert mode back; SetAllowInsertMode(true)
  // has to be called again.
  SetAllowInsertMode(allow_insert_mode_);
}

void THexEditor::SetAllowInsertMode(bool value) {
  allow_insert_mode_ = value && !no_size_change_;
  if (!allow_insert_mode_) insert_mode_ = false;
}

// --- markers, caret and selection ------------------------------------------------

void THexEditor::SetMarker(int Index, std::int64_t Row) {
  // A negative index is refused as firmly as one above 9.
  if (Index < 0 || Index > 9) throw EHexEditorError("SetMarker : Invalid marker index");
  if (markers_[Index] != Row) {
    markers_[Index] = Row;
    Repaint();
  }
}

std::int64_t THexEditor::Marker(int Index) const {
  if (Index < 0 || Index > 9) throw EHexEditorError("SetMarker : Invalid marker index");
  // An unset marker answers with the caret's own row, so jumping to it stays on that row.
  return markers_[Index] < 0 ? row_ : markers_[Index];
}

// A cell for which the layout has no byte counts as the start of its row: row 3 at 16 bytes per
// line gives 48.
std::int64_t THexEditor::CaretPosition() const {
  const std::int64_t p = layout_.PositionOf(col_, row_);
  return p < 0 ? row_ * layout_.BytesPerLine : p;
}

// Accepts a cell from a mouse hit, which may lie below the data, and pulls it onto a real one. The
// row count must be at least 1 even for empty data, since std::clamp needs an upper bound that is
// not below the lower one.
void THexEditor::SetCaretCell(int col, std::int64_t row) {
  col_ = std::clamp(col, 2, layout_.ColCount() - 1);
  if (col_ == layout_.SpacerColumn()) col_ = layout_.SpacerColumn() - 1;
  row_ = std::clamp<std::int64_t>(row, 0, layout_.RowCount() - 1);
  ClampCaret();
  EnsureCaretVisible();
  Repaint();
}

// Only sets the cell: it does not check the upper end, scroll, repaint or touch the selection, all
// of which is left to the caller. The nibble counts only in the hex area. Position 37 at 16 bytes
// per line goes to row 2.
void THexEditor::MoveToPosition(std::int64_t position, bool char_area, int nibble) {
  position = std::max<std::int64_t>(0, position);
  row_ = position / layout_.BytesPerLine;
  col_ = char_area ? layout_.CharColumn(position) : layout_.HexColumn(position, nibble);
}

void THexEditor::ClampCaret() {
  if (col_ < 2 || col_ >= layout_.ColCount() || col_ == layout_.SpacerColumn()) col_ = 2;
  // Empty data still has a caret place, position 0.
  const std::int64_t last = std::max<std::int64_t>(0, data_.Size() - 1);
  if (CaretPosition() > last) {
    const bool char_area = layout_.IsCharColumn(col_);
    MoveToPosition(last, char_area, char_area ? 0 : layout_.NibbleOf(col_));
  }
}

// Scrolls by the least amount that shows the caret's row. With 10 visible rows and the caret
// moving to row 25, the top becomes 16, so rows 16 to 25 are shown.
void THexEditor::EnsureCaretVisible() {
  const int visible = VisibleRowCount();
  if (row_ < top_row_) top_row_ = row_;
  if (row_ >= top_row_ + visible) top_row_ = row_ - visible + 1;
  UpdateScrollBars();
}

// Moves the caret as well and drops the selection. To select a range from code, call this first
// and SetSelEnd after it, which uses the caret as the other end. On empty data every position is
// refused.
void THexEditor::SetSelStart(std::int64_t position) {
  if (position < 0 || position >= data_.Size()) throw EHexEditorError("Invalid SelStart");
  ClearSelection();
  MoveToPosition(position, layout_.IsCharColumn(col_), 0);
  EnsureCaretVisible();
  Repaint();
  PostStateChange();
}

void THexEditor::SetSelEnd(std::int64_t position) {
  if (position < 0 || position >= data_.Size()) throw EHexEditorError("Invalid SelEnd");
  const std::int64_t caret = CaretPosition();
  // The caret stays where it is and serves as the anchor. The ends may come in either order: a
  // start of 10 and an end of 4 select bytes 4 to 10.
  anchor_ = caret;
  sel_start_ = std::min(caret, position);
  sel_end_ = std::max(caret, position);
  Repaint();
  PostStateChange();
}

// The anchor stays fixed while the caret is the moving end, so a selection can flip over: anchor
// 20 with the caret at 12 gives 12 to 20, both included. The caret must already be at its new
// place.
void THexEditor::ExtendSelection(std::int64_t anchor) {
  const std::int64_t caret = CaretPosition();
  anchor_ = anchor;
  sel_start_ = std::min(anchor, caret);
  sel_end_ = std::max(anchor, caret);
}

bool THexEditor::MoveCaret(std::int64_t offset, int origin, bool clamp) {
  // Origin 0 counts from the first byte, 1 from the caret and any other value from the last byte,
  // not from the size: offset -3 from the end of 100 bytes gives 96.
  const std::int64_t base = origin == 0 ? 0 : origin == 1 ? CaretPosition() : data_.Size() - 1;
  std::int64_t target = base + offset;
  const std::int64_t last = std::max<std::int64_t>(0, data_.Size() - 1);
  if (target < 0 || target > last) {
    if (!clamp) return false;
    target = std::clamp<std::int64_t>(target, 0, last);
  }
  const bool char_area = layout_.IsCharColumn(col_);
  MoveToPosition(target, char_area, 0);
  EnsureCaretVisible();
  Repaint();
  return true;
}

// Must be taken before the edit it belongs to, since the edit and the steps after it change the
// caret, the selection and the size.
THexCaretState THexEditor::CaretState() const {
  THexCaretState s;
  s.Position = CaretPosition();
  s.InCharArea = layout_.IsCharColumn(col_);
  s.Nibble = s.InCharArea ? 0 : static_cast<std::uint8_t>(layout_.NibbleOf(col_));
  s.SelStart = SelStart();
  s.SelEnd = SelEnd();
  s.SelAnchor = anchor_;
  return s;
}

void THexEditor::RestoreCaretState(const THexCaretState& s) {
  // Undo may have changed the size, so the layout is refreshed before the position is turned into
  // a cell and checked.
  LayOut();
  MoveToPosition(s.Position, s.InCharArea, s.Nibble);
  ClampCaret();
  anchor_ = s.SelAnchor;
  sel_start_ = s.SelStart;
  sel_end_ = s.SelEnd;
  // A selection that reaches outside the restored data is dropped as a whole, not shortened.
  if (anchor_ >= 0 && (sel_end_ >= data_.Size() || sel_start_ < 0)) ClearSelection();
  EnsureCaretVisible();
  Repaint();
}

bool THexEditor::Undo() {
  THexCaretState state;
  if (!data_.Undo(state)) return false;
  RestoreCaretState(state);
  return true;
}

// --- painting ------------------------------------------------------------------------

TRect THexEditor::CellRect(int col, std::int64_t row) const {
  int x = col >= 0 && static_cast<std::size_t>(col) < col_x_.size() ? col_x_[col] : 0;
  // The offset and marker columns stay put when the grid scrolls sideways.
  if (col >= 2) x -= left_pixel_;
  // Counted from the top visible row. The subtraction is done in 64 bits, so high row numbers near
  // the view still give small pixel values.
  const int y = static_cast<int>((row - top_row_) * row_height_);
  return Bounds(x, y, ColWidth(col), row_height_);
}

void THexEditor::PaintCell(QPainter& painter, int col, std::int64_t row, const TRect& r, bool focused) {
  // Cells are painted straight through the painter with fonts made once per
  // layout: a page has thousands of them.
  TColor text_color = font_.Color;
  TColor back = colors_.Background();
  QString text;  // offsets and markers
  int glyph = -1;  // data cells: the ANSI character shown
  const std::int64_t position = layout_.PositionOf(col, row);
  if (col == 0) {
    text = QString::fromStdString(layout_.OffsetText(row));
    text_color = colors_.Offset();
  } else if (col == 1) {
    for (int k = 0; k < 10; ++k) {
      if (markers_[k] == row) {
        text = QString::number(k);
        text_color = colors_.PositionText();
        back = colors_.PositionBackground();
        // When several markers share a row, the one with the lowest number is shown.
        break;
      }
    }
  } else if (position >= 0 && position < data_.Size()) {
    const std::uint8_t b = data_.CachedByte(position, layout_.BytesPerLine);
    const bool hex = layout_.IsHexColumn(col);
    if (hex) {
      const int nibble = layout_.NibbleOf(col);
      // Nibble 0 is the high half: byte 3F shows '3' for nibble 0 and 'F' for nibble 1.
      glyph = static_cast<unsigned char>(kHexDigits[nibble == 0 ? b >> 4 : b & 15]);
    } else {
      glyph = ByteToDisplayChar(b, translation_, mask_white_spaces_, mask_char_);
    }
    const bool changed = data_.IsChanged(position);
    const int group = hex ? layout_.GroupOf(col) : 0;
    // The change colours take precedence over the alternating group colours, and the selection is
    // applied on top of either.
    if (changed) {
      text_color = colors_.ChangedText();
      back = colors_.ChangedBackground();
    } else if (hex) {
      text_color = group % 2 == 0 ? colors_.OddColumn() : colors_.EvenColumn();
    }
    if (anchor_ >= 0 && position >= sel_start_ && position <= sel_end_) {
      // Selected cells swap text and background. Unchanged hex cells then get their own inverse
      // text colour, so this must follow the swap.
      std::swap(text_color, back);
      if (hex && !changed) text_color = group % 2 == 0 ? colors_.OddColumnInverse() : colors_.EvenColumnInverse();
    }
  }
  const QRect cell(r.Left, r.Top, RectWidth(r), RectHeight(r));
  painter.fillRect(cell, PaintColor(back));
  if (glyph >= 0) {
    // pen_color_ remembers the painter's pen, so runs of cells in one colour skip setPen. Any code
    // here that sets the pen must update it too, or later cells take the wrong colour.
    if (pen_color_ != text_color) painter.setPen(PaintColor(text_color));
    pen_color_ = text_color;
    painter.drawStaticText(QPoint(r.Left, r.Top), glyphs_[glyph]);
  } else if (!text.isEmpty()) {
    const QFont& font = col == 1 ? marker_font_ : qfont_;
    // Clipped so that a text wider than its column cannot run into the next one.
    painter.setClipRect(cell);
    painter.setFont(font);
    painter.setPen(PaintColor(text_color));
    pen_color_ = text_color;
    // drawText expects the baseline, hence the ascent, while drawStaticText above takes the top
    // left corner.
    painter.drawText(QPoint(r.Left, r.Top + QFontMetrics(font).ascent()), text);
    painter.setClipping(false);
    // The glyphs are drawn in the painter's current font, which RenderImage sets only once.
    painter.setFont(qfont_);
  }

  // The twin of the caret's cell is framed while the control has focus.
  const int twin = layout_.IsCharColumn(col_) ? layout_.HexColumn(CaretPosition(), 0) : layout_.CharColumn(CaretPosition());
  if (focused && col == twin && row == row_) {
    QPen pen(PaintColor(focus_frame_ ? clBlack : colors_.CursorFrame()));
    // Marks the pen as unknown, so the next glyph sets its colour again after the frame pen.
    pen_color_ = clNone;
    pen.setStyle(focus_frame_ ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.Left, r.Top, char_width_ - 1, row_height_ - 1));
  }
}

// A small cache searched in order, meant for the few colours of one image. The reference points
// into a vector that can move when it grows, so use it before the next call.
const QColor& THexEditor::PaintColor(TColor color) {
  for (const auto& [key, value] : paint_colors_)
    if (key == color) return value;
  paint_colors_.emplace_back(color, ToQColor(color));
  return paint_colors_.back().second;
}

void THexEditor::PaintCaret(QImage& image, bool focused) {
  if (!focused || row_ < top_row_ || row_ >= top_row_ + VisibleRowCount() + 1) return;
  const TRect cell = CellRect(col_, row_);
  QRect shape(cell.Left, cell.Top, char_width_, row_height_ - 2);
  if (caret_style_ == csLeftLine) shape.setWidth(2);
  if (caret_style_ == csBottomLine) shape = QRect(cell.Left, cell.Top + row_height_ - 4, char_width_, 2);
  // The caret inverts what lies under it, as the system caret does.
  QPainter painter(&image);
  // With XOR a white fill turns white into black and black into white, while a black fill would
  // leave the pixels as they are.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(shape, ToQColor(InvertColor(colors_.CursorFrame())));
}

QImage THexEditor::RenderImage(bool focused) {
  // A window without area would give a null image, which cannot be painted on.
  const QSize size = viewport()->size().expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_RGB32);
  paint_colors_.clear();  // colours and system colours may have changed
  pen_color_ = clNone;
  image.fill(PaintColor(colors_.Background()));
  {
    // The braces end this painter before PaintCaret opens its own, since an image takes only one
    // active painter at a time.
    QPainter painter(&image);
    painter.setFont(qfont_);
    // The end is exclusive and includes one row beyond the whole ones, for the part of a row at
    // the bottom edge.
    const std::int64_t last_row = std::min(layout_.RowCount(), top_row_ + VisibleRowCount() + 1);
    for (std::int64_t row = top_row_; row < last_row; ++row) {
      // Scrolling columns first, so the fixed ones cover what slides under them.
      for (int col = layout_.ColCount() - 1; col >= 0; --col) {
        const TRect r = CellRect(col, row);
        if (r.Right <= 0 || r.Left >= size.width() || RectWidth(r) == 0) continue;
        PaintCell(painter, col, row, r, focused);
      }
    }
  }
  PaintCaret(image, focused);
  return image;
}

void THexEditor::paintEvent(QPaintEvent*) {
  const QImage image = RenderImage(hasFocus());
  // Paint events of a scroll area belong to its viewport, so the painter opens on that and not on
  // this.
  QPainter painter(viewport());
  painter.drawImage(0, 0, image);
}

// --- keys and mouse ------------------------------------------------------------------

bool THexEditor::focusNextPrevChild(bool next) {
  // Tab belongs to the control while it wants tabs.
  if (want_tabs_) return false;
  // When this function answers false, Qt passes Tab on to keyPressEvent, where HandleKey uses it
  // to switch areas.
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void THexEditor::ToggleInsertMode() {
  if (allow_insert_mode_ && !no_size_change_) insert_mode_ = !insert_mode_;
  // Done on every call, even when insert mode is not allowed and the mode stays as it was.
  data_.ClearChangeMarks();
  if (auto_caret_mode_) caret_style_ = insert_mode_ ? csLeftLine : csFull;
  Repaint();
  PostStateChange();
}

void THexEditor::keyPressEvent(QKeyEvent* e) {
  // Nothing raised by an edit may cross the event loop.
  try {
    HandleKey(e);
  } catch (const std::exception&) {
    // The edit may have got part of the way, so the size is read again and the caret clamped to
    // it.
    LayOut();
  }
}

// The order of the tests matters: Ctrl with a digit must be caught as a marker command before the
// text branch, and keys without printable text fall through to the base class at the end.
void THexEditor::HandleKey(QKeyEvent* e) {
  const int key = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  if (key == Qt::Key_Alt) {
    // Outlasts the Alt key itself: it stays set until a printable key is pressed without Ctrl, and
    // TypeCharacter passes it to the conversion.
    alt_pressed_ = true;
    return;
  }
  if (key == Qt::Key_Insert && !ctrl && !shift) {
    ToggleInsertMode();
    return;
  }
  if (((key == Qt::Key_Tab || key == Qt::Key_Backtab) && want_tabs_) || (ctrl && key == Qt::Key_T)) {
    const std::int64_t position = CaretPosition();
    // Goes to the same byte in the other area, at its first nibble when that is the hex area.
    MoveToPosition(position, !layout_.IsCharColumn(col_), 0);
    Repaint();
    return;
  }
  const int digit = DigitOfKey(key);
  if (ctrl && digit >= 0) {
    if (shift) {
      SetMarker(digit, row_);
    } else {
      // Ctrl with a digit jumps to the marker, and with Shift as well it sets the marker to the
      // caret's row.
      ClearSelection();
      const std::int64_t row = Marker(digit);
      if (row >= layout_.RowCount()) {
        SetMarker(digit, 1);
      } else {
        col_ = 2;
        row_ = row;
        ClampCaret();
        EnsureCaretVisible();
        Repaint();
        PostStateChange();
      }
    }
    return;
  }
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      Navigate(key, mods);
      return;
    case Qt::Key_Backspace:
      if (insert_mode_ && !read_only_view_) {
        // Taken before the deletion, both for the journal and because the caret's area and
        // position are needed afterwards.
        const THexCaretState state = CaretState();
        if (anchor_ >= 0) {
          // The selection includes its last byte but DeleteRange stops before its end, hence the
          // 1: a selection of 4 to 7 passes 4 and 8.
          data_.DeleteRange(sel_start_, sel_end_ + 1, state, no_size_change_);
          MoveToPosition(sel_start_, state.InCharArea, 0);
        } else if (CaretPosition() > 0) {
          data_.DeleteRange(CaretPosition() - 1, CaretPosition(), state, no_size_change_);
          MoveToPosition(state.Position - 1, state.InCharArea, 0);
        }
        ClearSelection();
        LayOut();
      } else {
        // In overwrite mode, or in a read-only view, Backspace only steps left.
        Navigate(Qt::Key_Left, Qt::NoModifier);
      }
      return;
    case Qt::Key_Delete:
      // Ctrl+Delete removes a selection even in overwrite mode but never a single byte; that takes
      // plain Delete in insert mode.
      if (!read_only_view_ && (ctrl || insert_mode_)) {
        const THexCaretState state = CaretState();
        if (anchor_ >= 0) {
          data_.DeleteRange(sel_start_, sel_end_ + 1, state, no_size_change_);
          MoveToPosition(sel_start_, state.InCharArea, 0);
        } else if (!ctrl) {
          data_.DeleteRange(CaretPosition(), CaretPosition() + 1, state, no_size_change_);
        }
        ClearSelection();
        LayOut();
      }
      return;
    default:
      break;
  }
  const QString text = e->text();
  // Codes below 32 are control characters, not text. They go to the base class, as do Ctrl
  // combinations.
  if (!text.isEmpty() && !ctrl && text.at(0).unicode() >= 32) {
    const std::string bytes = Utf8ToCp1252(text.toStdString());
    // Only text that comes to exactly one byte in the code page is typed.
    if (bytes.size() == 1 && !read_only_view_) TypeCharacter(static_cast<std::uint8_t>(bytes[0]));
    alt_pressed_ = false;
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void THexEditor::TypeCharacter(std::uint8_t c) {
  const THexCaretState state = CaretState();
  const std::int64_t position = CaretPosition();
  if (layout_.IsCharColumn(col_)) {
    const std::optional<std::uint8_t> b = CharToStoredByte(c, translation_, alt_pressed_);
    alt_pressed_ = false;
    // The character has no byte in the current translation, so nothing is edited.
    if (!b) return;
    if (insert_mode_) {
      const std::string one(1, static_cast<char>(*b));
      bool done = false;
      // A selection is replaced as one journal step, so a single Undo brings it back. Appending
      // covers empty data, where the caret's position 0 already equals the size.
      if (anchor_ >= 0)
        done = data_.ReplaceRange(sel_start_, sel_end_ - sel_start_ + 1, one, state, no_size_change_);
      else if (position >= data_.Size())
        done = data_.AppendBuffer(one, state, no_size_change_);
      else
        done = data_.InsertBuffer(position, one, state, no_size_change_);
      if (!done) return;
      // Read before ClearSelection() drops the selection it depends on.
      const std::int64_t at = anchor_ >= 0 ? sel_start_ : position;
      ClearSelection();
      LayOut();
      // Steps past the new byte but not past the end. Replacing bytes 4 to 7 of 10 leaves 7 bytes
      // and puts the caret on 5; the first byte typed into empty data leaves it on 0.
      MoveToPosition(std::min(at + 1, data_.Size() - 1), true, 0);
    } else {
      if (data_.Size() == 0) return;
      data_.ChangeByte(position, *b, state, false, no_size_change_);
      MoveToPosition(std::min(position + 1, data_.Size() - 1), true, 0);
    }
  } else {
    const int digit = HexDigitValue(c);
    if (digit < 0 || data_.Size() == 0) return;
    const int nibble = layout_.NibbleOf(col_);
    const std::uint8_t old = data_.ReadByte(position);
    // Replaces one half and keeps the other. Typing A over 3C gives AC on nibble 0 and 3A on
    // nibble 1. The hex area overwrites in insert mode too, so the size never changes here.
    const auto value = static_cast<std::uint8_t>(nibble == 0 ? (old & 0x0F) | (digit << 4) : (old & 0xF0) | digit);
    data_.ChangeByte(position, value, state, insert_mode_, no_size_change_);
    // Moves on by one nibble and also clears the selection and reports the change of state.
    Navigate(Qt::Key_Right, Qt::NoModifier);
  }
  EnsureCaretVisible();
  Repaint();
}

void THexEditor::Navigate(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  const std::int64_t before = CaretPosition();
  // Without a selection, Shift starts one at the byte the caret is leaving, so this is read before
  // the move.
  const std::int64_t anchor = anchor_ >= 0 ? anchor_ : before;
  const bool char_area = layout_.IsCharColumn(col_);
  // Movement stays within the caret's own area: the step at either end of a line wraps to the next
  // or previous row of the same area.
  const int first = char_area ? layout_.FirstCharColumn() : 2;
  const int last = char_area ? layout_.ColCount() - 1 : layout_.SpacerColumn() - 1;
  const std::int64_t last_position = std::max<std::int64_t>(0, data_.Size() - 1);
  const std::int64_t rows = layout_.RowCount();
  // One row less than the window shows, so that a row stays in view from one page to the next.
  const int page = std::max(1, VisibleRowCount() - 1);
  int col = col_;
  std::int64_t row = row_;
  switch (key) {
    case Qt::Key_Left:
      if (col > first) {
        --col;
      } else if (row > 0) {
        --row;
        col = last;
      }
      break;
    case Qt::Key_Right:
      if (ctrl) {
        col = last;
      } else if (col < last) {
        ++col;
      } else if (row + 1 < rows) {
        ++row;
        col = first;
      }
      break;
    case Qt::Key_Up:
      if (row > 0) --row;
      break;
    case Qt::Key_Down:
      if (row + 1 < rows) ++row;
      break;
    case Qt::Key_Home:
      col = first;
      if (ctrl) row = 0;
      break;
    case Qt::Key_End:
      col = last;
      if (ctrl) row = rows - 1;
      break;
    case Qt::Key_PageUp:
      if (ctrl) {
        row = top_row_;
      } else {
        row = std::max<std::int64_t>(0, row - page);
        // The view moves by the same page as the caret, which keeps it on the same line of the
        // window until the start of the data is reached.
        top_row_ = std::max<std::int64_t>(0, top_row_ - page);
      }
      break;
    case Qt::Key_PageDown:
      if (ctrl) {
        row = std::min(rows - 1, top_row_ + VisibleRowCount() - 1);
      } else {
        row = std::min(rows - 1, row + page);
        top_row_ = std::min(std::max<std::int64_t>(0, rows - VisibleRowCount()), top_row_ + page);
      }
      break;
    default:
      return;
  }
  // Never past the last byte; a step right from it stays where it was.
  if (layout_.PositionOf(col, row) > last_position) {
    if (key == Qt::Key_Right && !ctrl) {
      col = col_;
      row = row_;
    } else {
      const int nibble = char_area ? 0 : (key == Qt::Key_Left ? 1 : layout_.NibbleOf(col));
      const THexLayout& l = layout_;
      // With 20 bytes at 16 per line, End in row 1 aims at byte 31 and lands on byte 19, in row 19
      // / 16 = 1.
      row = last_position / l.BytesPerLine;
      col = char_area ? l.CharColumn(last_position) : l.HexColumn(last_position, nibble);
      if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_PageUp)
        col = std::min(col_, col);
    }
  }
  // Stored before the selection is extended, because ExtendSelection reads the caret's new
  // position.
  col_ = col;
  row_ = row;
  if (shift)
    ExtendSelection(anchor);
  else
    ClearSelection();
  EnsureCaretVisible();
  Repaint();
  PostStateChange();
}

bool THexEditor::HitCell(const QPoint& point, int& col, std::int64_t& row) const {
  // Division rounds towards zero, so a point just above the window would otherwise count as the
  // top row.
  if (point.y() < 0) return false;
  row = top_row_ + point.y() / row_height_;
  // Searched from the left, so the fixed offset and marker columns win over grid columns scrolled
  // beneath them, matching what is painted on top.
  for (int c = 0; c < layout_.ColCount(); ++c) {
    const TRect r = CellRect(c, row);
    if (point.x() >= r.Left && point.x() < r.Right) {
      col = c;
      return true;
    }
  }
  return false;
}

void THexEditor::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  int col = 0;
  std::int64_t row = 0;
  // Any button takes the focus, but only a left click on the grid moves the caret; the offset and
  // marker columns are ignored.
  if (e->button() != Qt::LeftButton || !HitCell(e->position().toPoint(), col, row) || col < 2) return;
  // The spacer belongs to the nibble column before it.
  if (col == layout_.SpacerColumn()) col = layout_.SpacerColumn() - 1;
  ClearSelection();
  SetCaretCell(col, row);
  anchor_ = -1;
  PostStateChange();
}

void THexEditor::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  int col = 0;
  std::int64_t row = 0;
  // Read before the caret moves: without a selection it is the byte the drag started on.
  const std::int64_t anchor = anchor_ >= 0 ? anchor_ : CaretPosition();
  if (!HitCell(e->position().toPoint(), col, row) || col < 2) return;
  if (col == layout_.SpacerColumn()) col = layout_.SpacerColumn() - 1;
  SetCaretCell(col, row);
  // Moving between the two nibbles of the starting byte selects nothing. Once a selection exists,
  // returning to that byte leaves just that byte selected.
  if (CaretPosition() != anchor || anchor_ >= 0) ExtendSelection(anchor);
  Repaint();
  PostStateChange();
}

}  // namespace quarno
