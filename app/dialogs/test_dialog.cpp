#include "app/dialogs/test_dialog.hpp"

#include "app/dialogs/archive_types.hpp"
#include "controls/dialog/flat_progress_bar.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"

namespace quarno {

TTestForm::TTestForm(QWidget* parent)
    : TQuarnoDialog(parent, "TTestForm", QString(kLongCaption) + "Test", 460, 340),
      engine_(std::make_unique<TArkDir>()) {
  AddLabel(this, "Archive Location:", 8, 8);
  TestEdit = AddEdit(this, "TestEdit", 8, 24, 360);
  BrowseAquaButton = AddBrowse(this, "BrowseAquaButton", TestEdit, FileDialogKind::kOpen,
                               kReadableArchivesFilter, 376, 24);
  AddLabel(this, "Test Results:", 8, 56);
  TestMemo = new QPlainTextEdit(this);
  TestMemo->setObjectName("TestMemo");
  TestMemo->setReadOnly(true);
  TestMemo->setGeometry(8, 72, 444, 220);
  AddOkCancel("Test", 302, "TestAquaButton", "CloseAquaButton", "Close");
  TestProgressBar = new TFlatProgressBar(this);
  TestProgressBar->setObjectName("TestProgressBar");
  TestProgressBar->SetMin(0);
  TestProgressBar->SetMax(100);
  TestProgressBar->setGeometry(8, 306, 200, 16);
  StopButton = new QToolButton(this);
  StopButton->setObjectName("StopButton");
  StopButton->setText("Stop");
  StopButton->setToolTip("Stop the test (Esc)");
  StopButton->setGeometry(216, 304, 60, 20);
  StopButton->hide();
  engine_->OnCMessage = [this](TObject*, int, const std::string& message) {
    TestMemo->appendPlainText(QString::fromStdString(message));
    // The announcement of the test's start is no reason for its failure.
    if (!message.empty() && message != "Testing archive") last_message_ = message;
  };
  connect(TestEdit, &QLineEdit::textChanged, this,
          [this] { ok_->SetEnabled(!TestEdit->text().isEmpty()); });
  ok_->SetEnabled(false);
}

TTestForm::~TTestForm() = default;

void TTestForm::OkClicked() {
  TestMemo->clear();
  const std::string archive = TextOf(TestEdit);
  if (!FileExists(archive)) {
    TestMemo->appendPlainText(QString::fromStdString(archive + " does not exist."));
    return;
  }
  TestProgressBar->SetPosition(0);
  if (OnTestBegins) OnTestBegins();
  bool listed = false;
  bool sound = false;
  last_message_.clear();
  try {
    engine_->ClearArchiveList();
    engine_->SetArchiveName(archive);
    listed = engine_->List(0, 0);
    // A listing cut short by damage is tested all the same: the test names
    // the member at fault.
    if (listed || engine_->ContentCount > 0) {
      last_message_.clear();
      sound = engine_->Test();
    }
  } catch (const Exception& e) {
    // The dialog stays for the next archive; the failure is one more line.
    TestMemo->appendPlainText(QString::fromStdString(e.Message()));
    last_message_ = e.Message();
  }
  // A test the stop did not reach in time was done whole.
  const bool stopped = OnTestEnds && OnTestEnds();
  if (stopped && !(listed && sound)) {
    TestMemo->appendPlainText("Stopped.");
    return;
  }
  // The last line is the verdict: a test that ended is told from one that
  // still runs, and a failure says what failed.
  const std::string& name = archive;
  std::string verdict;
  if (listed && sound) {
    const int members = engine_->ContentCount;
    verdict = "Tested " + std::to_string(members) + (members == 1 ? " member" : " members") + " of " + name +
              ": no errors.";
  } else {
    verdict = "Testing " + name + " failed" + (last_message_.empty() ? "." : ": " + last_message_);
  }
  TestMemo->appendPlainText(QString::fromStdString(verdict));
}

}  // namespace quarno
