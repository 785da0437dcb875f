/*
 * Builds a small dialog that asks for a page number in the spin box PageNum.
 */
#include "app/windows/go_page_form.hpp"

namespace quarno {

TGoPageForm::TGoPageForm(QWidget* parent)
    : TQuarnoDialog(parent, "TGoPageForm", "Go to Page Number", 230, 96) {
  AddLabel(this, "Page Number:", 12, 18);
  PageNum = AddSpin(this, "PageNum", 110, 14, 100, 1, 1, 1);
  AddOkCancel("OK", 56);
}

}  // namespace quarno
