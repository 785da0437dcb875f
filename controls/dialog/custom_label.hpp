// The class library's label: a caption drawn with the platform's text
// drawing, optionally sized to its text, transparent, word-wrapped, and
// embossed when disabled. The enhanced label and the hyperlink build on it.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "controls/dialog/control_events.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

class TCustomLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QFont Font READ font WRITE setFont)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)

 public:
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)

  explicit TCustomLabel(QWidget* parent = nullptr);

  TNotifyEvent OnClick;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool value);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor FontColor() const;
  void SetFontColor(TColor color);

  // The platform's text-drawing format the label paints with.
  virtual unsigned DrawTextFlags() const;
  QImage Paint() const;
  // The caption as the label draws it in its present size: shortened by an
  // ellipsis where the flags ask for one, "&" marks taken out; lines joined by
  // a line feed.
  QString DrawnText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Sizes the label to its text when AutoSize is on.
  void AdjustBounds();
  void Changed();

 private:
  QString caption_;
  TAlignment alignment_ = taLeftJustify;
  bool auto_size_ = true;
  bool word_wrap_ = false;
  bool transparent_ = false;
  bool show_accel_char_ = true;
  TColor color_ = clBtnFace;
};

}  // namespace quarno
