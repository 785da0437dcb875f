// The aqua font chooser: a pick list whose pop-up, twice as wide as the
// field, is the list of screen fonts; it starts on the first of them.
#pragma once

#include "controls/aqua/aqua_font_list.hpp"
#include "controls/aqua/aqua_pick_list.hpp"

namespace quarno {

class TQyAquaFontCombo : public TQyAquaPickList {
  Q_OBJECT
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  static constexpr int kMaxRows = 8;

  explicit TQyAquaFontCombo(QWidget* parent = nullptr);

  // The font combo keeps no list font of its own.
  void SetListFont(const QFont&) override {}
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value) { show_hint_ = value; }
  TQyAquaFontList* FontList() const { return static_cast<TQyAquaFontList*>(list_); }

 protected:
  bool PreparePopup() override;

 private:
  bool show_hint_ = false;
};

}  // namespace quarno
