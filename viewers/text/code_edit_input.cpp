// The keyboard and the input method: keys become commands through the
// keystroke table (two-key sequences included), typed characters ecChar, and
// composed input-method strings ecImeStr.
#include <algorithm>

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/gui/fonts.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

// The keys that may start a two-key sequence: from the accept key to the
// scroll-lock key, which leaves out the modifier keys themselves.
constexpr std::uint16_t kFirstSequenceKey = 30, kLastSequenceKey = 145;

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

}  // namespace

TCodeEditorCommand TCodeEdit::KeyToCommand(std::uint16_t key, TShiftState shift) {
  TCodeEditKeyStrokes& strokes = model_.Keystrokes();
  int index = -1;
  if (last_key_ != 0) index = strokes.FindKeycode2(last_key_, last_shift_, key, shift);
  if (index < 0) index = strokes.FindKeycode(key, shift);
  const TCodeEditorCommand command = index >= 0 ? strokes[index].Command : ecNone;
  if (command == ecNone && key >= kFirstSequenceKey && key <= kLastSequenceKey) {
    last_key_ = key;
    last_shift_ = shift;
  } else {
    last_key_ = 0;
    last_shift_ = 0;
  }
  return command;
}

void TCodeEdit::keyPressEvent(QKeyEvent* event) {
  const TShiftState shift = ShiftOf(event->modifiers());
  const std::uint16_t pressed = VirtualKey(event->key(), event->modifiers());
  std::uint16_t key = pressed;
  if (OnKeyDown) {
    Guarded([&] { OnKeyDown(key, shift); });
    if (key == 0 && pressed != 0) {
      event->accept();
      return;
    }
  }
  const TCodeEditorCommand command = key ? KeyToCommand(key, shift) : ecNone;
  if (command != ecNone) {
    // The key ran a command: the character it also carries is dropped.
    Guarded([&] { model_.ProcessCommand(command); });
    event->accept();
    return;
  }
  const QString text = event->text();
  // A key that types only a control character and runs no command (Escape)
  // is left to the window, whose Cancel it presses in a dialog.
  const bool types = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() != 127; });
  // Ctrl and Alt chords type nothing, Alt+Backspace included.
  if (types && !(shift & (ssCtrl | ssAlt))) {
    Guarded([&] {
      for (QChar c : text) {
        if (OnKeyPress) OnKeyPress(c);
        if (!c.isNull()) model_.ProcessCommand(ecChar, c);
      }
    });
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TCodeEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Only the finished composition goes into the text; what is still being
  // composed stays in the input method's own window at the caret.
  const QString committed = event->commitString();
  if (!committed.isEmpty()) Guarded([&] { model_.ProcessCommand(ecImeStr, QChar(), &committed); });
  event->accept();
}

QVariant TCodeEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle: return caret_rect_.translated(viewport()->pos());
    case Qt::ImFont: return ToQFont(model_.Font());  // the composition shows in the text's font
    case Qt::ImEnabled: return !model_.ReadOnly();
    case Qt::ImCursorPosition: return model_.CaretPos().Column - 1;
    case Qt::ImSurroundingText: return model_.CaretLineText();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace quarno
