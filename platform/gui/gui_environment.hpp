// What windows and controls read from the desktop: screen size and dpi, text
// widths, system colours, the locale's formats and the clock. Each is a small
// interface with a default over Qt or the system; tests install fixed ones so
// that headless runs give the same figures on every machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/date_time.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

struct TFont;

class ScreenMetrics {
 public:
  virtual ~ScreenMetrics() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int PixelsPerInch() const = 0;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width in pixels of one line of UTF-8 text.
  virtual int TextWidth(const TFont& font, const std::string& text) const = 0;
  // Height of a line (the text cell), and the part of it above the base line.
  virtual int TextHeight(const TFont& font) const = 0;
  virtual int Ascent(const TFont& font) const = 0;
};

class SystemColorTable {
 public:
  virtual ~SystemColorTable() = default;
  // 0x00BBGGRR of a system colour index; black for an index without a colour.
  virtual TColor SysColor(int index) const = 0;
};

class LocaleInfo {
 public:
  virtual ~LocaleInfo() = default;
  virtual const TFormatSettings& FormatSettings() const = 0;
};

class GuiClock {
 public:
  virtual ~GuiClock() = default;
  virtual TDateTime Now() const = 0;
  virtual std::uint32_t TickCount() const = 0;
};

// --- defaults --------------------------------------------------------------------

// The primary screen through Qt (1024 x 768 at 96 dpi when there is none).
class QtScreenMetrics : public ScreenMetrics {
 public:
  int Width() const override;
  int Height() const override;
  int PixelsPerInch() const override;
};

// Widths through the font's real metrics (the font substitution applies).
class QtTextMeasurer : public TextMeasurer {
 public:
  int TextWidth(const TFont& font, const std::string& text) const override;
  int TextHeight(const TFont& font) const override;
  int Ascent(const TFont& font) const override;
};

// The classic desktop scheme the windows were drawn for.
class ClassicSystemColors : public SystemColorTable {
 public:
  TColor SysColor(int index) const override;
};

// The program's fixed format settings (DefaultFormatSettings()).
class DefaultLocale : public LocaleInfo {
 public:
  const TFormatSettings& FormatSettings() const override;
};

class SystemGuiClock : public GuiClock {
 public:
  TDateTime Now() const override;
  std::uint32_t TickCount() const override;
};

// --- fixed stand-ins for tests ------------------------------------------------------

class FixedScreenMetrics : public ScreenMetrics {
 public:
  FixedScreenMetrics(int width = 1024, int height = 768, int pixels_per_inch = 96)
      : width_(width), height_(height), ppi_(pixels_per_inch) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int PixelsPerInch() const override { return ppi_; }

 private:
  int width_, height_, ppi_;
};

// Every character (UTF-8 code point) is `char_width` pixels wide; a line is
// `line_height` high with `ascent` above the base line.
class FixedTextMeasurer : public TextMeasurer {
 public:
  FixedTextMeasurer(int char_width = 6, int line_height = 13, int ascent = 11)
      : char_width_(char_width), line_height_(line_height), ascent_(ascent) {}
  int TextWidth(const TFont& font, const std::string& text) const override;
  int TextHeight(const TFont&) const override { return line_height_; }
  int Ascent(const TFont&) const override { return ascent_; }

 private:
  int char_width_, line_height_, ascent_;
};

class FixedGuiClock : public GuiClock {
 public:
  explicit FixedGuiClock(TDateTime now = 0, std::uint32_t ticks = 0) : now_(now), ticks_(ticks) {}
  TDateTime Now() const override { return now_; }
  std::uint32_t TickCount() const override { return ticks_; }
  void Set(TDateTime now, std::uint32_t ticks) { now_ = now; ticks_ = ticks; }

 private:
  TDateTime now_;
  std::uint32_t ticks_;
};

// --- the services in use ------------------------------------------------------------

const ScreenMetrics& Screen();
const TextMeasurer& TextMeasure();
const SystemColorTable& SystemColors();
const LocaleInfo& Locale();
const GuiClock& Clock();

// The set of services; a member left empty keeps the one in use.
struct GuiServices {
  std::shared_ptr<const ScreenMetrics> screen = nullptr;
  std::shared_ptr<const TextMeasurer> text = nullptr;
  std::shared_ptr<const SystemColorTable> colors = nullptr;
  std::shared_ptr<const LocaleInfo> locale = nullptr;
  std::shared_ptr<const GuiClock> clock = nullptr;
};

// Installs services and returns the ones they replaced.
GuiServices InstallGuiServices(GuiServices services);

// Installs services for its lifetime. The default constructor installs the
// fixed stand-ins (1024 x 768 at 96 dpi, 6-pixel characters, the classic
// colours, the default locale, a clock standing at 0).
class ScopedGuiServices {
 public:
  ScopedGuiServices();
  explicit ScopedGuiServices(GuiServices services);
  ~ScopedGuiServices();
  ScopedGuiServices(const ScopedGuiServices&) = delete;
  ScopedGuiServices& operator=(const ScopedGuiServices&) = delete;

 private:
  GuiServices previous_;
};

}  // namespace quarno
