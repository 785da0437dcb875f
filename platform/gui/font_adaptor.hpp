// A control's font (a QFont property) seen as the class library's font object,
// with its published properties Charset, Color, Height, Name, Pitch, Size and
// Style. Every change is written back to the control at once.
#pragma once

#include <QFont>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>

namespace quarno {

class FontAdaptor : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QuarnoPersistent", "true")
  Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(Pitch Pitch READ GetPitch WRITE SetPitch)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(Styles Style READ Style WRITE SetStyle)

 public:
  enum Pitch { fpDefault, fpVariable, fpFixed };
  Q_ENUM(Pitch)
  enum StyleBit { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  Q_DECLARE_FLAGS(Styles, StyleBit)
  Q_FLAG(Styles)

  // `font_property` is a QFont property of `owner`.
  FontAdaptor(QObject& owner, const QMetaProperty& font_property);

  int Charset() const;
  void SetCharset(int charset);
  // 0x00BBGGRR or a system colour; kept on the control, and for a widget also
  // put in its palette.
  int Color() const;
  void SetColor(int color);
  int Height() const;
  void SetHeight(int height);
  QString Name() const;
  void SetName(const QString& name);
  Pitch GetPitch() const;
  void SetPitch(Pitch pitch);
  int Size() const;
  void SetSize(int size);
  Styles Style() const;
  void SetStyle(Styles style);

 private:
  QFont Font() const;
  void Store(const QFont& font);

  QPointer<QObject> owner_;
  QMetaProperty property_;
};

}  // namespace quarno

Q_DECLARE_OPERATORS_FOR_FLAGS(quarno::FontAdaptor::Styles)
