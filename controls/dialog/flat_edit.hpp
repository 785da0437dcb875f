// A plain edit that changes colour on entering and leaving, and moves the
// focus on with Enter, the arrow keys or once enough characters are typed.
#pragma once

#include <QLineEdit>

#include "platform/gui/colors.hpp"

namespace quarno {

// Only focus events apply the stored colours, so a new edit keeps the palette it started with
// until it first gains or loses the focus.
class TFlatEdEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(bool UseColors READ UseColors WRITE SetUseColors)
  Q_PROPERTY(int CharsToNextDlg READ CharsToNextDlg WRITE SetCharsToNextDlg)
  Q_PROPERTY(int ColorOnEnter READ ColorOnEnter WRITE SetColorOnEnter)
  Q_PROPERTY(int ColorOnExit READ ColorOnExit WRITE SetColorOnExit)
  Q_PROPERTY(int ColorFontOnEnter READ ColorFontOnEnter WRITE SetColorFontOnEnter)
  Q_PROPERTY(int ColorFontOnExit READ ColorFontOnExit WRITE SetColorFontOnExit)

 public:
  explicit TFlatEdEdit(QWidget* parent = nullptr);

  bool UseColors() const { return use_colors_; }
  // Switching this off leaves the last painted colours in the palette; it only stops later focus
  // changes from painting.
  void SetUseColors(bool value) { use_colors_ = value; }
  int CharsToNextDlg() const { return chars_to_next_; }
  // A count below 1 turns the automatic move off; the default is 0.
  void SetCharsToNextDlg(int count) { chars_to_next_ = count; }
  TColor ColorOnEnter() const { return color_on_enter_; }
  // Stored without repainting: an edit that already has the focus shows the new colour at its next
  // focus-in.
  void SetColorOnEnter(TColor color) { color_on_enter_ = color; }
  TColor ColorOnExit() const { return color_on_exit_; }
  void SetColorOnExit(TColor color) { color_on_exit_ = color; }
  TColor ColorFontOnEnter() const { return font_on_enter_; }
  void SetColorFontOnEnter(TColor color) { font_on_enter_ = color; }
  TColor ColorFontOnExit() const { return font_on_exit_; }
  void SetColorFontOnExit(TColor color) { font_on_exit_ = color; }

  // The background and text colours in use.
  TColor Color() const;
  TColor FontColor() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Sets both palette roles in one setPalette call; the other roles keep their values.
  void Paint(TColor background, TColor text);

  bool use_colors_ = true;
  int chars_to_next_ = 0;
  TColor color_on_enter_ = clWhite;
  TColor color_on_exit_ = clSilver;
  // Both font colours start equal, so by default only the background changes with the focus.
  TColor font_on_enter_ = clWindowText;
  TColor font_on_exit_ = clWindowText;
};

}  // namespace quarno
