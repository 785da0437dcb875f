// The drop-downs that pick one entry (the combo list and the font combo): the
// shown Text and its ItemIndex, set from the pop-up's list when it closes.
#pragma once

#include <QListWidget>

#include "controls/aqua/aqua_drop_down.hpp"

namespace quarno {

class TQyAquaPickList : public TQyAquaDropDown {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

 public:
  QString Text() const { return text_; }
  void SetText(const QString& text) { StoreAndRepaint(*this, text_, text); }
  int ItemIndex() const { return item_index_; }
  // An index outside the items leaves Text as it is.
  void SetItemIndex(int index);

  QListWidget* List() const { return list_; }

 protected:
  TQyAquaPickList(QWidget* parent, QListWidget* list);

  QString FieldText() const override { return text_; }
  // Opening forgets the choice until one is made (ItemIndex -1).
  void BeginDropDown();
  void CloseUp() override;

  QListWidget* list_;

 private:
  QString text_;
  int item_index_ = 0;
  int index_before_drop_ = 0;
};

}  // namespace quarno
