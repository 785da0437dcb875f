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
  bool tested = false;
  try {
    engine_->ClearArchiveList();
    engine_->SetArchiveName(archive);
    tested = engine_->List(0, 0) && engine_->Test();
  } catch (const Exception& e) {
    // The dialog stays for the next archive; the failure is one more line.
    TestMemo->appendPlainText(QString::fromStdString(e.Message()));
  }
  // A test the stop did not reach in time was done whole.
  const bool stopped = OnTestEnds && OnTestEnds();
  if (stopped && !tested) TestMemo->appendPlainText("Stopped.");
}

}  // namespace quarno
