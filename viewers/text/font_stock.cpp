/*
 * Shares QFont objects between font stocks whose base fonts match. A stock takes a counted record
 * from the manager, and SetStyle locks that record and builds the wanted variant in it unless
 * another stock already has. References keep the record alive while locks keep its fonts alive, so
 * a stock gives up its lock before its reference.
 */
#include "viewers/text/font_stock.hpp"

#include <algorithm>
#include <cassert>

#include "platform/gui/gui_environment.hpp"

namespace quarno {
namespace {

// Only grows; fonts dropped by an unlock are not subtracted.
int fonts_created = 0;

// Italic, underline, strike-out and colour are the variants' business.
bool SameBase(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Pitch == b.Pitch && a.Charset == b.Charset &&
         (a.Style & fsBold) == (b.Style & fsBold);
}

}  // namespace

TheFontsInfoManager& TheFontsInfoManager::Instance() {
  static TheFontsInfoManager manager;
  return manager;
}

TheFontsInfo* TheFontsInfoManager::GetFontsInfo(const TFont& font) {
  auto it = std::find_if(records_.begin(), records_.end(),
                         [&](const auto& r) { return SameBase(r->base_font, font); });
  TheFontsInfo* info;
  if (it != records_.end()) {
    info = it->get();
  } else {
    auto record = std::make_unique<TheFontsInfo>();
    record->base_font = font;
    info = record.get();
    // Records sit behind unique_ptr, so `info` and the pointers held by stocks stay valid when the
    // vector grows.
    records_.push_back(std::move(record));
  }
  ++info->ref_count;
  return info;
}

void TheFontsInfoManager::UnlockFontsInfo(TheFontsInfo* info) {
  if (--info->lock_count > 0) return;
  info->lock_count = 0;
  // Only the QFont objects go, so a reference from CurrentFont must not be kept past the last
  // unlock. SetStyle makes the font and measures it again when needed.
  for (auto& data : info->font_data) data.font.reset();
}

void TheFontsInfoManager::ReleaseFontsInfo(TheFontsInfo* info) {
  // Each lock belongs to a holder of a reference, and the one leaving must have unlocked first:
  // with two references, at most one lock may remain.
  assert(info->lock_count < info->ref_count && "Call DeactivateFontsInfo before calling this.");
  if (info->ref_count > 1) {
    --info->ref_count;
    return;
  }
  std::erase_if(records_, [info](const auto& r) { return r.get() == info; });
}

TheFontStock::TheFontStock(const TFont* font) { SetBaseFont(font); }

TheFontStock::~TheFontStock() { ReleaseInfo(); }

int TheFontStock::FontsCreated() { return fonts_created; }

void TheFontStock::ReleaseInfo() {
  if (!info_) return;
  if (locked_) TheFontsInfoManager::Instance().UnlockFontsInfo(info_);
  locked_ = false;
  TheFontsInfoManager::Instance().ReleaseFontsInfo(info_);
  info_ = nullptr;
  current_ = nullptr;
}

void TheFontStock::SetBaseFont(const TFont* font) {
  if (!font) throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
  auto& manager = TheFontsInfoManager::Instance();
  // The new record is taken before the old one is released. If both are the same, the count goes
  // from 1 to 2 and back to 1, and the record with its fonts survives.
  TheFontsInfo* info = manager.GetFontsInfo(*font);
  if (info == info_) {
    manager.ReleaseFontsInfo(info);
  } else {
    ReleaseInfo();
    info_ = info;
  }
  current_ = nullptr;
  SetStyle(font->Style);
}

void TheFontStock::SetStyle(TFontStyles style) {
  auto& manager = TheFontsInfoManager::Instance();
  if (!locked_) {
    manager.LockFontsInfo(info_);
    locked_ = true;
  }
  // The mask keeps the four style bits as the index: 5 is bold with underline.
  TheFontData& data = info_->font_data[std::size_t(style & 15)];
  data.style = style & 15;
  if (!data.font) InternalCreateFont(data);
  current_ = &data;
  style_ = data.style;
  advance_ = data.char_advance;
  height_ = data.char_height;
}

const QFont& TheFontStock::CurrentFont() {
  // After ReleaseFontHandles this goes through SetStyle, which locks the record again and remakes
  // the font if it is gone.
  if (!locked_ || !current_ || !current_->font) SetStyle(style_);
  return *current_->font;
}

void TheFontStock::InternalCreateFont(TheFontData& data) {
  TFont variant = info_->base_font;
  variant.Style = data.style;
  data.font = std::make_unique<QFont>(ToQFont(variant));
  data.font->setStyleStrategy(QFont::NoAntialias);
  ++fonts_created;
  // The cell is the advance of "M"; a font that cannot be measured still
  // gets a cell of 1 x 1 so that no division by the cell ever fails.
  data.char_advance = std::max(1, TextMeasure().TextWidth(variant, "M"));
  data.char_height = std::max(1, TextMeasure().TextHeight(variant));
}

void TheFontStock::ReleaseFontHandles() {
  if (!locked_) return;
  locked_ = false;
  TheFontsInfoManager::Instance().UnlockFontsInfo(info_);
  // The reference, style and cell size stay, so the metrics can still be asked for without a font.
  current_ = nullptr;
}

}  // namespace quarno
