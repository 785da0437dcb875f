// Tests archives one after another with a private engine, listing every
// message of the test; it stays open until "Close".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPlainTextEdit>
#include <QToolButton>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TArkDir;
class TFlatProgressBar;

class TTestForm : public TQuarnoDialog {
 public:
  explicit TTestForm(QWidget* parent = nullptr);
  ~TTestForm() override;

  QLineEdit* TestEdit;
  TQyAqua* BrowseAquaButton;
  QPlainTextEdit* TestMemo;
  // The share of the test done, and the button that stops it (shown while it runs).
  TFlatProgressBar* TestProgressBar;
  QToolButton* StopButton;
  TArkDir& TestArkDir() { return *engine_; }

  // Around each test: the window's progress starts, and at the end says
  // whether the user stopped it.
  std::function<void()> OnTestBegins;
  std::function<bool()> OnTestEnds;

 protected:
  void OkClicked() override;

 private:
  std::unique_ptr<TArkDir> engine_;
  // What the engine said last: the reason a failed test gives in its verdict.
  std::string last_message_;
};

}  // namespace quarno
