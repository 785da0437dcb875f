// The fonts behind the text drawer: one record per base font, shared by every
// editor with an equal font and counted, holding the 16 style variants
// (bold 1, italic 2, underline 4, strike-out 8) with their cell metrics. A
// variant is made the first time a style is asked for.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QFont>

#include "platform/base/exceptions.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

QUARNO_EXCEPTION(EheFontStockException, Exception);

struct TheFontData {
  TFontStyles style = 0;
  std::unique_ptr<QFont> font;  // none until first needed
  int char_advance = 0;
  int char_height = 0;
};

struct TheFontsInfo {
  int ref_count = 0;
  int lock_count = 0;
  TFont base_font;
  std::array<TheFontData, 16> font_data;
};

// The process-wide list of font records.
class TheFontsInfoManager {
 public:
  static TheFontsInfoManager& Instance();
  // The record of an equal font (name, size, pitch, character set and weight
  // count; italic, underline, strike-out and colour do not), made when
  // missing; one reference is added.
  TheFontsInfo* GetFontsInfo(const TFont& font);
  void LockFontsInfo(TheFontsInfo* info) { ++info->lock_count; }
  // The last unlock lets the variant fonts go; the record stays.
  void UnlockFontsInfo(TheFontsInfo* info);
  void ReleaseFontsInfo(TheFontsInfo* info);
  int RecordCount() const { return int(records_.size()); }

 private:
  std::vector<std::unique_ptr<TheFontsInfo>> records_;
};

class TheFontStock {
 public:
  explicit TheFontStock(const TFont* font);
  virtual ~TheFontStock();
  TheFontStock(const TheFontStock&) = delete;
  TheFontStock& operator=(const TheFontStock&) = delete;

  // Raises EheFontStockException when `font` is missing.
  void SetBaseFont(const TFont* font);
  void SetStyle(TFontStyles style);
  // Takes the fonts again after ReleaseFontHandles.
  const QFont& CurrentFont();
  TFontStyles Style() const { return style_; }
  // At least 1 each, even where no font can be measured.
  int GetCharAdvance() const { return advance_; }
  int GetCharHeight() const { return height_; }
  const TheFontData& GetFontData(int index) const { return info_->font_data[std::size_t(index & 15)]; }
  TheFontsInfo* FontsInfo() const { return info_; }
  // Lets this stock's hold on the variant fonts go until the next style change.
  void ReleaseFontHandles();
  // How many variant fonts this process has made (to see that they are shared).
  static int FontsCreated();

 protected:
  virtual void InternalCreateFont(TheFontData& data);

 private:
  void ReleaseInfo();

  TheFontsInfo* info_ = nullptr;
  bool locked_ = false;
  TheFontData* current_ = nullptr;
  TFontStyles style_ = 0;
  int advance_ = 1;
  int height_ = 1;
};

}  // namespace quarno
