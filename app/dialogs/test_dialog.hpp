// Tests archives one after another with a private engine, listing every
// message of the test; it stays open until "Close".
#pragma once

#include <memory>
#include <string>

#include <QPlainTextEdit>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TArkDir;

class TTestForm : public TQuarnoDialog {
 public:
  explicit TTestForm(QWidget* parent = nullptr);
  ~TTestForm() override;

  QLineEdit* TestEdit;
  TQyAqua* BrowseAquaButton;
  QPlainTextEdit* TestMemo;
  TArkDir& TestArkDir() { return *engine_; }

 protected:
  void OkClicked() override;

 private:
  std::unique_ptr<TArkDir> engine_;
  // What the engine said last: the reason a failed test gives in its verdict.
  std::string last_message_;
};

}  // namespace quarno
