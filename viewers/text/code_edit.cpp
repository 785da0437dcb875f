#include "viewers/text/code_edit.hpp"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/gui/fonts.hpp"
#include "viewers/text/editor_painter.hpp"

namespace quarno {

TCodeEdit::TCodeEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallFontSubstitutions();  // "Courier New" draws with the installed monospace family
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  resize(200, 150);
  model_.SetClipboard(&clipboard_);
  model_.SetView(this);
  viewport()->setMouseTracking(true);  // the cursor follows the selection and the gutter
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  autoscroll_timer_.setInterval(100);
  connect(&autoscroll_timer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  // Connected after the scroll area's own handler, so the top line has moved.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (verticalScrollBar()->isSliderDown()) ShowScrollHint();
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { HideScrollHint(); });
  RegisterDragSource(this);
}

TCodeEdit::~TCodeEdit() {
  UnregisterDragSource(this);
  HideScrollHint();
  model_.SetView(nullptr);
}

std::uint16_t TCodeEdit::VirtualKey(int qt_key, Qt::KeyboardModifiers modifiers) {
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
    return std::uint16_t(qt_key);
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return std::uint16_t(0x70 + (qt_key - Qt::Key_F1));
  if (modifiers & Qt::KeypadModifier) {
    // The keypad's operators are keys of their own, not the main row's.
    switch (qt_key) {
      case Qt::Key_Asterisk: return 0x6A;
      case Qt::Key_Plus: return 0x6B;
      case Qt::Key_Minus: return 0x6D;
      case Qt::Key_Period:
      case Qt::Key_Comma: return 0x6E;
      case Qt::Key_Slash: return 0x6F;
      default: break;
    }
  }
  // Qt names the character a key typed: with Shift held, the key "1" arrives
  // as "!". Key commands bind the key as pressed, so a shifted character is
  // taken back to its key (as laid out on a US keyboard), and each
  // punctuation key has one code whichever of its two characters it typed.
  switch (qt_key) {
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

int TCodeEdit::ClientWidth() const { return viewport()->width(); }
int TCodeEdit::ClientHeight() const { return viewport()->height(); }

void TCodeEdit::InvalidateRect(const TRect& r) {
  viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TCodeEdit::ScrollPixels(int dy) { viewport()->scroll(0, dy); }

void TCodeEdit::UpdateNow() { viewport()->repaint(); }

void TCodeEdit::SetScrollBars(const std::optional<TCodeScrollInfo>& horizontal,
                              const std::optional<TCodeScrollInfo>& vertical) {
  syncing_bars_ = true;
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Qt's range is the first and last top position, so the page is taken off.
  if (horizontal) {
    horizontalScrollBar()->setRange(horizontal->min, std::max(horizontal->min, horizontal->max - horizontal->page + 1));
    horizontalScrollBar()->setPageStep(std::max(1, horizontal->page - (model_.Options() & eoScrollByOneLess ? 1 : 0)));
    horizontalScrollBar()->setValue(horizontal->pos);
  }
  if (vertical) {
    vertical_max_ = vertical->max;
    verticalScrollBar()->setRange(vertical->min, std::max(vertical->min, vertical->max - vertical->page + 1));
    // A page of the bar keeps one line of the old page in view when asked.
    const int overlap = model_.Options() & eoScrollByOneLess ? 1 : 0;
    verticalScrollBar()->setPageStep(std::max(1, vertical->page - overlap));
    verticalScrollBar()->setValue(vertical->pos);
  }
  syncing_bars_ = false;
}

void TCodeEdit::scrollContentsBy(int, int) {
  if (syncing_bars_) return;
  Guarded([&] {
    model_.SetLeftCol(horizontalScrollBar()->value());
    const int v = verticalScrollBar()->value();
    const int lines = model_.Lines().Count();
    // A scaled bar (more than 32767 lines) maps its position back to a line.
    model_.SetTopRow(vertical_max_ == 32767 && lines > 32767 ? int(double(v) * lines / 32767.0) : v);
    model_.PlaceSystemCaret();
  });
}

void TCodeEdit::PlaceCaret(int x, int y, bool shown) {
  const QRect old = caret_rect_;
  const TCodeCaretShape shape = model_.CaretShape();
  caret_rect_ = QRect(x, y, shape.Width, shape.Height);
  caret_shown_ = shown && hasFocus();
  // The input method's composition window goes where the caret is.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  viewport()->update(old);
  viewport()->update(caret_rect_);
}

void TCodeEdit::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect r = event->rect();
  Guarded([&] {
    TCodeEditPainter(model_, painter, hasFocus()).Paint({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  });
  if (caret_shown_ && caret_rect_.intersects(r)) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret_rect_, Qt::white);
  }
}

void TCodeEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guarded([&] { model_.ApplyWindowMetrics(false); });
}

void TCodeEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  Guarded([&] {
    model_.PlaceSystemCaret();
    if (model_.HideSelection() && model_.HasSelection()) model_.RepaintAll();
  });
}

void TCodeEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  caret_shown_ = false;
  viewport()->update(caret_rect_);
  if (model_.HideSelection() && model_.HasSelection()) model_.RepaintAll();
}

bool TCodeEdit::focusNextPrevChild(bool next) {
  if (model_.WantTabs) return false;  // Tab is a command of the editor
  return QAbstractScrollArea::focusNextPrevChild(next);
}

}  // namespace quarno
