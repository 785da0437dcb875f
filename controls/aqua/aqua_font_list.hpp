// The list of screen fonts in which each name is drawn in its own typeface,
// scalable fonts marked with a double "T".
#pragma once

#include <QListWidget>

#include "platform/gui/colors.hpp"

namespace quarno {

class TQyAquaFontList : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
  Q_PROPERTY(bool FontSample READ FontSample WRITE SetFontSample)
  Q_PROPERTY(bool ShowTrueType READ ShowTrueType WRITE SetShowTrueType)

 public:
  static constexpr int kItemHeight = 16;

  explicit TQyAquaFontList(QWidget* parent = nullptr);

  bool Flat() const { return flat_; }
  void SetFlat(bool value) { Store(flat_, value); }
  bool FontSample() const { return font_sample_; }
  void SetFontSample(bool value) { Store(font_sample_, value); }
  bool ShowTrueType() const { return show_true_type_; }
  void SetShowTrueType(bool value) { Store(show_true_type_, value); }

  // The families Qt's font database knows, sorted.
  static QStringList ScreenFonts();
  // A scalable family is what the list marks as TrueType.
  static bool IsTrueType(const QString& family);

 private:
  void Store(bool& field, bool value) {
    if (field == value) return;
    field = value;
    viewport()->update();
  }

  bool flat_ = true;
  bool font_sample_ = true;
  bool show_true_type_ = true;
};

}  // namespace quarno
