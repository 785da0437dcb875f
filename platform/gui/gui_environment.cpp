/*
 * Supplies desktop figures to windows and controls through one shared set of five services, which
 * starts with the Qt and system defaults. The accessors such as Screen() read that set at each
 * call, so a replacement takes effect at the next call. InstallGuiServices swaps members in and
 * hands back the former set, and ScopedGuiServices uses that to put things back when its scope
 * ends. Nested scopes must therefore end in reverse order of their creation.
 */
#include "platform/gui/gui_environment.hpp"

#include <mutex>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "platform/base/tick_count.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

namespace {

// Null without an application object or a screen, so callers check it and fall back to fixed
// figures.
QScreen* PrimaryScreen() {
  return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
}

// Built on first use with all five members filled. InstallGuiServices skips empty members, so none
// becomes null and the accessors can dereference without a check.
GuiServices& Current() {
  static GuiServices services{
      std::make_shared<QtScreenMetrics>(), std::make_shared<QtTextMeasurer>(),
      std::make_shared<ClassicSystemColors>(), std::make_shared<DefaultLocale>(),
      std::make_shared<SystemGuiClock>()};
  return services;
}

int Utf8CodePoints(const std::string& text) {
  int count = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, two bytes but
    // one count.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

int QtScreenMetrics::Width() const {
  QScreen* screen = PrimaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

int QtScreenMetrics::Height() const {
  QScreen* screen = PrimaryScreen();
  return screen ? screen->geometry().height() : 768;
}

int QtScreenMetrics::PixelsPerInch() const {
  QScreen* screen = PrimaryScreen();
  // Adding 0.5 before the cast rounds to the nearest whole number: 95.6 becomes 96, not 95.
  return screen ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : 96;
}

int QtTextMeasurer::TextWidth(const TFont& font, const std::string& text) const {
  return QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromStdString(text));
}

int QtTextMeasurer::TextHeight(const TFont& font) const {
  return QFontMetrics(ToQFont(font)).height();
}

int QtTextMeasurer::Ascent(const TFont& font) const {
  return QFontMetrics(ToQFont(font)).ascent();
}

TColor ClassicSystemColors::SysColor(int index) const {
  // Indexed by COLOR_*; 25 has no colour of its own.
  static constexpr TColor kTable[kLastSystemColorIndex + 1] = {
      RGB(212, 208, 200),  // scroll bar
      RGB(58, 110, 165),   // desktop
      RGB(10, 36, 106),    // active caption
      RGB(128, 128, 128),  // inactive caption
      RGB(212, 208, 200),  // menu
      RGB(255, 255, 255),  // window
      RGB(0, 0, 0),        // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(255, 255, 255),  // caption text
      RGB(212, 208, 200),  // active border
      RGB(212, 208, 200),  // inactive border
      RGB(128, 128, 128),  // application work space
      RGB(10, 36, 106),    // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(212, 208, 200),  // button face
      RGB(128, 128, 128),  // button shadow
      RGB(128, 128, 128),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(212, 208, 200),  // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(64, 64, 64),     // 3D dark shadow
      RGB(212, 208, 200),  // 3D light
      RGB(0, 0, 0),        // info text
      RGB(255, 255, 225),  // info background
      RGB(0, 0, 0),        // (none)
      RGB(0, 0, 128),      // hot light
      RGB(166, 202, 240),  // gradient of the active caption
      RGB(192, 192, 192),  // gradient of the inactive caption
      RGB(49, 106, 197),   // menu highlight
      RGB(212, 208, 200),  // menu bar
  };
  // The index goes straight into the table, so both ends are checked first.
  if (index < 0 || index > kLastSystemColorIndex) return clBlack;
  return kTable[index];
}

const TFormatSettings& DefaultLocale::FormatSettings() const { return DefaultFormatSettings(); }

// The qualifier is needed: a plain Now() here would find this method and call itself without end.
TDateTime SystemGuiClock::Now() const { return quarno::Now(); }

std::uint32_t SystemGuiClock::TickCount() const { return GetTickCount(); }

int FixedTextMeasurer::TextWidth(const TFont&, const std::string& text) const {
  return Utf8CodePoints(text) * char_width_;
}

// The reference stays good only while something owns the service, so fetch it anew rather than
// keep it across an install.
const ScreenMetrics& Screen() { return *Current().screen; }
const TextMeasurer& TextMeasure() { return *Current().text; }
const SystemColorTable& SystemColors() { return *Current().colors; }
const LocaleInfo& Locale() { return *Current().locale; }
const GuiClock& Clock() { return *Current().clock; }

GuiServices InstallGuiServices(GuiServices services) {
  GuiServices& current = Current();
  // Copied before any member is replaced; the copy shares ownership, so the old services live on
  // while the caller holds it.
  GuiServices previous = current;
  if (services.screen) current.screen = std::move(services.screen);
  if (services.text) current.text = std::move(services.text);
  if (services.colors) current.colors = std::move(services.colors);
  if (services.locale) current.locale = std::move(services.locale);
  if (services.clock) current.clock = std::move(services.clock);
  return previous;
}

ScopedGuiServices::ScopedGuiServices()
    : ScopedGuiServices(GuiServices{
          std::make_shared<FixedScreenMetrics>(), std::make_shared<FixedTextMeasurer>(),
          std::make_shared<ClassicSystemColors>(), std::make_shared<DefaultLocale>(),
          std::make_shared<FixedGuiClock>()}) {}

ScopedGuiServices::ScopedGuiServices(GuiServices services)
    : previous_(InstallGuiServices(std::move(services))) {}

// The saved set has no empty member, so this restores all five services, even those the scope did
// not replace.
ScopedGuiServices::~ScopedGuiServices() { InstallGuiServices(previous_); }

}  // namespace quarno
