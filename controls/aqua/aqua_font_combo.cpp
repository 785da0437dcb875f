#include "controls/aqua/aqua_font_combo.hpp"

#include <algorithm>

namespace quarno {

TQyAquaFontCombo::TQyAquaFontCombo(QWidget* parent)
    : TQyAquaPickList(parent, new TQyAquaFontList) {
  // Items list the screen's fonts but do not feed the pop-up, which fills itself.
  items_ = TQyAquaFontList::ScreenFonts();
  SetItemIndex(0);
}

bool TQyAquaFontCombo::PreparePopup() {
  if (list_->count() == 0) return false;
  BeginDropDown();
  const int rows = std::min(list_->count(), kMaxRows);
  const int h = rows * TQyAquaFontList::kItemHeight + 2;
  popup_->setGeometry(QRect(PopupOrigin(-1), QSize(2 * width(), h)));
  list_->setGeometry(0, 0, 2 * width(), h);
  list_->setFocus();
  return true;
}

}  // namespace quarno
