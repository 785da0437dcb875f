// A one-line numeric edit with step buttons: integers, hexadecimal numbers or
// fixed-point numbers, kept within a range, stepped by its button, the arrow
// keys or the button's auto-repeat.
#pragma once

#include <QLineEdit>
#include <QPointer>

#include "controls/dialog/control_events.hpp"
#include "controls/dialog/spin_button.hpp"
#include "controls/dialog/spin_value.hpp"
#include "controls/dialog/up_down.hpp"

namespace quarno {

// Adds number handling and a step button to a QLineEdit whose text is the value itself; the fields
// hold just the rules for reading, writing and stepping it. SetValue applies the range, while text
// typed or set directly is checked when the focus leaves. The value type decides which characters
// are taken and how the text is parsed, and Decimal matters for vtFloat alone. Set the type and
// the bounds before the value, since SetValue uses whatever is in force at that moment.
class TVxSpinEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool ArrowKeys READ ArrowKeys WRITE SetArrowKeys)
  Q_PROPERTY(TSpinButtonKind ButtonKind READ ButtonKind WRITE SetButtonKind)
  Q_PROPERTY(int Decimal READ Decimal WRITE SetDecimal)
  Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
  Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(TValueType ValueType READ ValueType WRITE SetValueType)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

 public:
  // SetAlignment uses these values as array indexes, so their order matters.
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)
  enum TSpinButtonKind { bkStandard, bkDiagonal };
  Q_ENUM(TSpinButtonKind)
  enum TValueType { vtInteger, vtFloat, vtHex };
  Q_ENUM(TValueType)

  explicit TVxSpinEdit(QWidget* parent = nullptr);

  // Fires when the text changes, whoever changed it; a step raises it once at most, after its new
  // text is in place.
  TNotifyEvent OnChange;
  TNotifyEvent OnTopClick;
  TNotifyEvent OnBottomClick;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool ArrowKeys() const { return arrow_keys_; }
  void SetArrowKeys(bool value) { arrow_keys_ = value; }
  TSpinButtonKind ButtonKind() const { return button_kind_; }
  void SetButtonKind(TSpinButtonKind kind);
  int Decimal() const { return decimal_; }
  void SetDecimal(int decimals);
  bool EditorEnabled() const { return editor_enabled_; }
  void SetEditorEnabled(bool value);
  double Increment() const { return increment_; }
  void SetIncrement(double value) { increment_ = value; }
  double MaxValue() const { return max_value_; }
  // Stores the bound without touching the text; a value now outside the range stays until the next
  // SetValue or loss of focus. SetMinValue does the same.
  void SetMaxValue(double value) { max_value_ = value; }
  double MinValue() const { return min_value_; }
  void SetMinValue(double value) { min_value_ = value; }
  TValueType ValueType() const { return value_type_; }
  void SetValueType(TValueType type);
  // The text read as a number; MinValue when it is none.
  double Value() const;
  // Kept in range, then written as text.
  void SetValue(double value);
  bool AutoSelect() const { return auto_select_; }
  void SetAutoSelect(bool value) { auto_select_ = value; }
  // 32767 is QLineEdit's own default limit; it is shown as 0, meaning no limit, and SetMaxLength
  // maps 0 or less back to it.
  int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
  void SetMaxLength(int length) { setMaxLength(length > 0 ? length : 32767); }

  void StepUp() { Step(true); }
  void StepDown() { Step(false); }
  // Whether a typed character is taken (before the editor-enabled rule).
  bool IsValidChar(QChar c) const;

  // Null while the other kind of button is in use, and SetButtonKind deletes the old one, so do
  // not keep the pointer. The same goes for UpDown.
  TVxSpinButton* SpinButton() const { return spin_button_; }
  TVxUpDown* UpDown() const { return up_down_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Step(bool up);
  SpinValueType Type() const;
  char Separator() const;
  void LayoutButtons();

  TAlignment alignment_ = taLeftJustify;
  bool arrow_keys_ = true;
  TSpinButtonKind button_kind_ = bkDiagonal;
  int decimal_ = 2;
  bool editor_enabled_ = true;
  double increment_ = 1;
  // Equal bounds mean no range, so a new edit is unlimited. The minimum is also what unreadable
  // text counts as.
  double max_value_ = 0, min_value_ = 0;
  TValueType value_type_ = vtInteger;
  bool auto_select_ = true;
  bool quiet_ = false;  // no change event for the text a step writes
  // The buttons are children of the edit and are deleted with it; the QPointers let LayoutButtons
  // see which one exists.
  QPointer<TVxSpinButton> spin_button_;
  QPointer<TVxUpDown> up_down_;
};

}  // namespace quarno
