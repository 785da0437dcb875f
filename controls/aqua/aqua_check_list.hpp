// The aqua check list: a closed field with a fixed caption that opens a list
// of check boxes, at most six rows; each tick is reported at once.
#pragma once

#include <QListWidget>

#include "controls/aqua/aqua_drop_down.hpp"

namespace quarno {

class TQyAquaCheckList : public TQyAquaDropDown {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  static constexpr int kMaxRows = 6;

  explicit TQyAquaCheckList(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { StoreAndRepaint(*this, caption_, caption); }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value) { show_hint_ = value; }
  // The tick of pop-up item `index`; false past the end.
  bool GetChecked(int index) const;
  void SetChecked(int index, bool checked);

  QListWidget* List() const { return list_; }

 protected:
  QString FieldText() const override { return caption_; }
  bool PreparePopup() override;
  void CloseUp() override;
  void ItemsChanged() override;

 private:
  QListWidget* list_;
  QString caption_ = "AquaCheckList";
  bool show_hint_ = false;
};

}  // namespace quarno
