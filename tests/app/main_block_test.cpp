// The program's start: what the window knows before the user does anything.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include "app/main_form.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/test_files.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::MainFormTest;
using testing::WriteFile;
using quarno::ScriptedMessageBox;

// An archiver described by a definition file in the settings folder's
// "archivers" folder: its archives open in the window from the first start.
TEST_F(MainFormTest, DefinitionFilesInTheSettingsFolderAreKnownAtStart) {
  const std::string archivers = settings_.File("archivers/");
  EXPECT_EQ(ArchiverDefinitionsFolder(), archivers);
  std::filesystem::create_directories(archivers);
  const std::string program = work_ + "qarc.sh";
  ASSERT_TRUE(WriteFile(program,
                        "#!/bin/sh\n"
                        "echo 'header line'\n"
                        "echo 'docs/readme.txt     1000      250'\n"
                        "echo 'top.txt              400      400'\n"
                        "echo 'footer line'\n"));
  ::chmod(program.c_str(), 0755);
  ASSERT_TRUE(WriteFile(archivers + "QQ.INI",
                        "[Features]\nLIST=1\nEXTRACT=1\n"
                        "[Commands]\nLIST=%EXEPATH% l %ARCHIVE-NAME%%ARCHIVE-EXT%\n"
                        "[Paths]\nEXEPATH=" + program +
                            "\n[List]\nLINESTART=1\nLINESTOP=-1\nFILENAME-START=1\n"
                            "FILENAME-STOP=20\nFILESIZE-START=20\nFILESIZE-STOP=26\n"
                            "FILEPACKEDSIZE-START=27\nFILEPACKEDSIZE-STOP=35\n"));
  const std::string archive = work_ + "box.qq";
  ASSERT_TRUE(WriteFile(archive, "anything"));

  auto window = Started(archive);
  EXPECT_EQ(window->ArkDir1().GetArchiveType(archive), _Ext);
  ASSERT_TRUE(window->ArchiveMode());
  TArkListView* list = window->ArkListView1();
  ASSERT_EQ(list->RowCount(), 2);
  EXPECT_EQ(list->CellText(0, TArkListView::kNameColumn), "readme.txt");
  EXPECT_EQ(list->CellText(1, TArkListView::kNameColumn), "top.txt");
}

// Counts the paints of the main window and its panes, and notes, at each
// message box, how many there were and whether the window was on screen.
class PaintWatchingBoxes : public ScriptedMessageBox, public QObject {
 public:
  PaintWatchingBoxes() { qApp->installEventFilter(this); }
  ~PaintWatchingBoxes() override { qApp->removeEventFilter(this); }

  int paints_at_first_box = -1;
  bool on_screen_at_first_box = false;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(target);
    if (event->type() == QEvent::Paint && widget && qobject_cast<TMainForm*>(widget->window())) ++paints_;
    return false;
  }
  TModalResult DoMessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) override {
    if (paints_at_first_box < 0) {
      paints_at_first_box = paints_;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<TMainForm*>(top) && top->windowHandle()) on_screen_at_first_box = top->windowHandle()->isExposed();
      }
    }
    return ScriptedMessageBox::DoMessageDlg(message, type, buttons);
  }

 private:
  int paints_ = 0;
};

// An archive given at start that cannot be opened: the window appears and is
// painted first, then the message box says why, over it.
TEST_F(MainFormTest, AStartUpFailureIsToldOnceTheWindowIsPainted) {
  PaintWatchingBoxes boxes;
  seam_.reset();
  seam_.emplace(boxes);
  const std::string missing = work_ + "missing.zip";
  // As the program starts it, before its message loop runs.
  const std::unique_ptr<TMainForm> window = StartMainWindow(missing);
  EXPECT_FALSE(window->ArchiveMode());
  EXPECT_TRUE(boxes.Questions().empty()) << "a box before the window was painted: " << boxes.Questions()[0].text;
  ASSERT_TRUE(testing::WaitFor([&] { return !boxes.Questions().empty(); }));
  EXPECT_NE(boxes.Questions()[0].text.find(missing + " does not exist."), std::string::npos) << boxes.Questions()[0].text;
  EXPECT_GT(boxes.paints_at_first_box, 0);
  EXPECT_TRUE(boxes.on_screen_at_first_box);
  EXPECT_TRUE(window->FirstPaintDone());
  EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
}

}  // namespace
}  // namespace quarno
