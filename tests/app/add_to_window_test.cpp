// The "Add to..." window of the file manager's menu (the /d job) as the user
// works it: the job started as the window program starts it, the toolkit's
// save dialog played with the keyboard, the archive checked by the peers.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/dialogs/command_line_windows.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "engine/command_line.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::WriteFile;

class AddToWindowTest : public testing::MainFormTest {
 protected:
  AddToWindowTest() : scripted_(SetCurrentDialogRunner(nullptr)) { InstallCommandLineWindows(); }
  ~AddToWindowTest() override {
    CommandLineDialogs() = TCommandLineDialogs{};
    SetCurrentDialogRunner(scripted_);
  }

  // Plays the save dialog once it is up; a dialog the play leaves open is
  // cancelled, so a failing play never holds the test.
  static void WhenSaveDialogShows(std::function<void(QFileDialog&)> play) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, play] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      play(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    timer->start();
  }
  // The type list's entry picked with the arrow keys, the name typed into the
  // name edit and Return pressed there.
  static void ChooseTypeAndName(QFileDialog& dialog, const QString& type, const std::string& name) {
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(types, nullptr);
    ASSERT_NE(edit, nullptr);
    const int wanted = types->findText(type, Qt::MatchStartsWith);
    ASSERT_GE(wanted, 0) << type.toStdString();
    // The dialog has the keyboard, as a dialog just shown has.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    types->setFocus();
    while (types->currentIndex() < wanted) QTest::keyClick(types, Qt::Key_Down);
    while (types->currentIndex() > wanted) QTest::keyClick(types, Qt::Key_Up);
    ASSERT_EQ(dialog.selectedNameFilter(), types->itemText(wanted));
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromStdString(name));
    QTest::keyClick(edit, Qt::Key_Return);
  }

  DialogRunner* scripted_;
};

// A name typed without an extension takes the chosen type's; one typed with an
// archive kind's extension keeps it, and the archive is of the kind its name
// says, whatever type was chosen; any other ending is part of the name.
TEST_F(AddToWindowTest, TheArchiveIsOfTheKindItsNameSays) {
  if (!testing::HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string file = work_ + "in/report.txt";
  ASSERT_TRUE(WriteFile(file, "the report\n"));
  const struct {
    const char* type;   // the entry picked in the type list
    const char* typed;  // the name typed
    const char* made;   // the archive written
    const char* listing;  // a peer's listing of it
  } cases[] = {
      {"TGZ", "tjtgz", "tjtgz.tgz", "tar -tzf"},
      {"Tape Archive", "b.2024", "b.2024.tar", "tar -tf"},
      {"TGZ", "x.zip", "x.zip", "unzip -Z1"},
      {"ZIP", "plain", "plain.zip", "unzip -Z1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WhenSaveDialogShows([&](QFileDialog& dialog) { ChooseTypeAndName(dialog, c.type, work_ + c.typed); });
    std::ostringstream out, errors;
    const CommandLineResult result = ProcessCommandLine({"quarno", "/d", file}, out, errors);
    EXPECT_EQ(result.exit_code, 0) << errors.str();
    const std::string made = work_ + c.made;
    ASSERT_TRUE(fs::is_regular_file(made)) << errors.str();
    EXPECT_EQ(CommandOutput(std::string(c.listing) + " '" + made + "' 2>/dev/null"), "report.txt\n");
    for (const std::string& other : {".zip", ".tgz", ".tar"}) {
      if (work_ + c.typed + other != made) EXPECT_FALSE(fs::exists(work_ + c.typed + other)) << other;
    }
  }
}

}  // namespace
}  // namespace quarno
