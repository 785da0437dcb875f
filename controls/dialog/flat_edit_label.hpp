// The flat path edit: it blends into its parent and shows a thin sunken edge
// only while it has the focus or the pointer; a blank text falls back to
// TextEmpty, a required one may not be left blank, and typed words can start
// with a capital.
#pragma once

#include <QFont>
#include <QLineEdit>

#include "controls/dialog/control_events.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

class TFlatEdEditLabel : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(QString TextEmpty READ TextEmpty WRITE SetTextEmpty)
  Q_PROPERTY(bool Required READ Required WRITE SetRequired)
  Q_PROPERTY(QString RequiredMessage READ RequiredMessage WRITE SetRequiredMessage)
  Q_PROPERTY(TCharUpper CharUpper READ CharUpper WRITE SetCharUpper)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QFont Font READ font WRITE setFont)

 public:
  enum TCharUpper { cuOnlyFirst, cuAllFirst, cuNone };
  Q_ENUM(TCharUpper)
  static constexpr int kBorder = 3;

  explicit TFlatEdEditLabel(QWidget* parent = nullptr);

  TNotifyEvent OnChange;

  QString TextEmpty() const { return text_empty_; }
  void SetTextEmpty(const QString& text) { text_empty_ = text; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  QString RequiredMessage() const { return required_message_; }
  void SetRequiredMessage(const QString& text) { required_message_ = text; }
  TCharUpper CharUpper() const { return char_upper_; }
  void SetCharUpper(TCharUpper mode) { char_upper_ = mode; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Whether the sunken edge shows (focus or pointer over the edit).
  bool ShowsEdge() const { return hasFocus() || mouse_over_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitHeight();

  QString text_empty_;
  bool required_ = false;
  QString required_message_;
  TCharUpper char_upper_ = cuOnlyFirst;
  TColor color_ = clBtnFace;
  bool mouse_over_ = false;
};

}  // namespace quarno
