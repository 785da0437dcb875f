#include "platform/gui/font_adaptor.hpp"

#include <cmath>

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// Where the class library's colour value of a control's font is kept, so a
// system colour survives a round trip.
constexpr const char* kFontColorProperty = "quarnoFontColor";
constexpr const char* kFontCharsetProperty = "quarnoFontCharset";
// The largest font the font dialogs offer; a stored size beyond it is damage
// and would leave a window that cannot be used.
constexpr int kLargestFontSize = 1638;

}  // namespace

FontAdaptor::FontAdaptor(QObject& owner, const QMetaProperty& font_property)
    : owner_(&owner), property_(font_property) {}

QFont FontAdaptor::Font() const {
  if (!owner_) return QFont();
  return property_.read(owner_).value<QFont>();
}

void FontAdaptor::Store(const QFont& font) {
  if (owner_) property_.write(owner_, QVariant::fromValue(font));
}

int FontAdaptor::Charset() const {
  if (!owner_) return DEFAULT_CHARSET;
  const QVariant kept = owner_->property(kFontCharsetProperty);
  return kept.isValid() ? kept.toInt() : DEFAULT_CHARSET;
}

void FontAdaptor::SetCharset(int charset) {
  // Qt chooses glyphs by Unicode; the number is kept for the settings only.
  if (owner_) owner_->setProperty(kFontCharsetProperty, charset);
}

int FontAdaptor::Color() const {
  if (!owner_) return clWindowText;
  const QVariant kept = owner_->property(kFontColorProperty);
  if (kept.isValid()) return kept.toInt();
  if (auto* widget = qobject_cast<QWidget*>(owner_)) {
    return FromQColor(widget->palette().color(widget->foregroundRole()));
  }
  return clWindowText;
}

void FontAdaptor::SetColor(int color) {
  if (!owner_) return;
  owner_->setProperty(kFontColorProperty, color);
  if (auto* widget = qobject_cast<QWidget*>(owner_)) {
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), ToQColor(color));
    palette.setColor(QPalette::Text, ToQColor(color));
    widget->setPalette(palette);
  }
}

int FontAdaptor::Height() const {
  const QFont font = Font();
  if (font.pointSize() <= 0 && font.pixelSize() > 0) return -font.pixelSize();
  return -static_cast<int>(std::lround(font.pointSizeF() * Screen().PixelsPerInch() / 72.0));
}

void FontAdaptor::SetHeight(int height) {
  const int ppi = Screen().PixelsPerInch();
  if (height == 0 || ppi <= 0) return;
  // A positive height is the cell height including the internal leading; the
  // class library treats both signs alike for settings.
  const double pixels = height < 0 ? -static_cast<double>(height) : height;
  const double size = std::round(pixels * 72.0 / ppi);
  if (size > kLargestFontSize) return;
  SetSize(static_cast<int>(size));
}

QString FontAdaptor::Name() const { return Font().family(); }

void FontAdaptor::SetName(const QString& name) {
  if (name.isEmpty()) return;
  InstallFontSubstitutions();
  QFont font = Font();
  font.setFamily(name);
  Store(font);
}

FontAdaptor::Pitch FontAdaptor::GetPitch() const {
  return Font().fixedPitch() ? fpFixed : fpDefault;
}

void FontAdaptor::SetPitch(Pitch pitch) {
  QFont font = Font();
  font.setFixedPitch(pitch == fpFixed);
  Store(font);
}

int FontAdaptor::Size() const {
  const QFont font = Font();
  if (font.pointSize() > 0) return font.pointSize();
  const int ppi = Screen().PixelsPerInch();
  return static_cast<int>(std::lround(font.pixelSize() * 72.0 / (ppi > 0 ? ppi : 96)));
}

void FontAdaptor::SetSize(int size) {
  if (size <= 0 || size > kLargestFontSize) return;
  QFont font = Font();
  font.setPointSize(size);
  Store(font);
}

FontAdaptor::Styles FontAdaptor::Style() const {
  const QFont font = Font();
  Styles styles;
  if (font.bold()) styles |= fsBold;
  if (font.italic()) styles |= fsItalic;
  if (font.underline()) styles |= fsUnderline;
  if (font.strikeOut()) styles |= fsStrikeOut;
  return styles;
}

void FontAdaptor::SetStyle(Styles style) {
  QFont font = Font();
  font.setBold(style.testFlag(fsBold));
  font.setItalic(style.testFlag(fsItalic));
  font.setUnderline(style.testFlag(fsUnderline));
  font.setStrikeOut(style.testFlag(fsStrikeOut));
  Store(font);
}

}  // namespace quarno
