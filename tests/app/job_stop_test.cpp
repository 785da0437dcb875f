// A long job in the main window shows its gauge move inside one big member and
// stops at Escape or at a click on the Stop button: the window says "Stopped"
// without a failure box, the archive is as it was and no partial file is left.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/main_form.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "controls/dialog/flat_progress_bar.hpp"
#include "controls/furniture/status_bar.hpp"
#include "controls/furniture/status_panel.hpp"
#include "controls/furniture/status_panels.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::ReadFile;

// Big enough that a job on it takes many of the window's repaints; zeros, so
// that the file is sparse and the zip of it small.
constexpr std::uintmax_t kBigSize = std::uintmax_t{512} << 20;

std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Acts once, when the gauge shows part of the job done (more than nothing, less
// than all): a stop sent then reaches a job that is surely under way. The timer
// runs whenever the job lets the window take its events.
class WhenUnderWay {
 public:
  WhenUnderWay(std::function<int()> percent, std::function<void()> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, percent = std::move(percent), act = std::move(act)] {
      const int now = percent();
      if (now <= 0 || now >= 100) return;
      timer_.stop();
      seen = now;
      act();
    });
    timer_.start(0);
  }
  int seen = -1;  // the share the gauge showed when it acted

 private:
  QTimer timer_;
};

class JobStopTest : public MainFormTest {
 protected:
  static void SetUpTestSuite() {
    if (!HaveZipPeer()) return;
    shared_ = std::make_unique<testing::ScratchFolder>("jobstop");
    const std::string folder = shared_->Path();
    fs::create_directories(folder + "in");
    { std::ofstream(folder + "in/big.bin"); }
    fs::resize_file(folder + "in/big.bin", kBigSize);
    const std::string command = "cd '" + folder + "in' && zip -q -1 ../big.zip big.bin";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove(folder + "in/big.bin");
  }
  static void TearDownTestSuite() { shared_.reset(); }

  void SetUp() override {
    if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  }
  // The big zip, copied for this test.
  std::string BigZip() {
    const std::string zip = work_ + "big.zip";
    fs::copy_file(shared_->Path() + "big.zip", zip);
    return zip;
  }
  // A sparse file of zeros.
  std::string BigFile() {
    const std::string file = work_ + "add/big.bin";
    fs::create_directories(work_ + "add");
    { std::ofstream(file.c_str()); }
    fs::resize_file(file, kBigSize);
    return file;
  }
  // The main window's gauge in percent; -1 while it shows no share.
  static int Gauge(TMainForm& window) {
    TfxGaugeAttrs& gauge = *window.StatusBar()->Panels().Items(0).GaugeAttrs();
    return gauge.Style() == TfxGaugeAttrs::gsPercent ? gauge.Position() : -1;
  }
  static void ClickStop(QToolButton& button) {
    ASSERT_TRUE(button.isVisible());
    ASSERT_TRUE(button.isEnabled());
    testing::Click(button, button.rect().center());
  }
  static void PressEscape(QWidget& widget) { QTest::keyClick(&widget, Qt::Key_Escape); }

  static std::unique_ptr<testing::ScratchFolder> shared_;
};

std::unique_ptr<testing::ScratchFolder> JobStopTest::shared_;

// The window's jobs, each stopped once its gauge has moved inside the one big
// member: the add at Escape leaves the archive's bytes and its folder as they
// were (no copy beside it, no lock); the extraction at the Stop button leaves no
// part of the member; the conversion at Escape writes no target.
TEST_F(JobStopTest, StoppedJobsSayStoppedAndLeaveNothingBehind) {
  const std::string zip = testing::MakeZip(work_, "small.zip", {{"keep.txt", "kept"}});
  ASSERT_FALSE(zip.empty());
  const std::string big_zip = BigZip();
  const std::string big_file = BigFile();
  const std::string out = work_ + "out/";
  fs::create_directories(out);

  struct Case {
    const char* what;
    std::string archive;
    const char* item;
    std::function<void(TDialogForm&)> answer;
    bool escape;  // else the Stop button
  };
  const Case cases[] = {
      {"add", zip, "AddFilesMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TAddForm&>(dialog);
         form.DropPaths({big_file});
         form.done(mrOk);
       },
       true},
      {"extract", big_zip, "ExtractFilesMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TExtractForm&>(dialog);
         form.AllAquaRadioButton->SetChecked(true);
         form.SetFolder(out);
         form.Ex2ArcNameAquaCheckBox->SetChecked(false);
         form.done(mrOk);
       },
       false},
      {"convert", big_zip, "ConvertArchiveMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TConvertArchiveForm&>(dialog);
         SetTextOf(form.TargetEdit, out + "big.tar");
         form.done(mrOk);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = ReadFile(c.archive);
    const std::set<std::string> beside = FolderNames(work_);
    auto window = Started(c.archive);
    ASSERT_TRUE(window->ArchiveMode());
    answers_.Clear();
    dialogs_.Play(c.answer);
    TMainForm& shown = *window;
    WhenUnderWay stop([&] { return Gauge(shown); }, [&] {
      if (c.escape) {
        PressEscape(*shown.ArkListView1());
      } else {
        ClickStop(*shown.StopButton());
      }
    });
    window->MainMenu().Item(c.item)->trigger();

    EXPECT_GT(stop.seen, 0) << "the gauge never moved inside the member";
    EXPECT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
    EXPECT_TRUE(answers_.Questions().empty()) << answers_.Questions().front().text;
    EXPECT_FALSE(window->StopButton()->isVisible());
    EXPECT_TRUE(ReadFile(c.archive) == before) << "the archive changed";
    EXPECT_EQ(FolderNames(work_), beside);
    EXPECT_TRUE(FolderNames(out).empty()) << *FolderNames(out).begin();
  }
}

// The test dialog's own gauge moves inside the member and its Stop button
// stops the test: the results say so and say no member passed.
TEST_F(JobStopTest, TheTestDialogStopsAtItsStopButton) {
  const std::string zip = BigZip();
  auto window = Started(zip);
  std::string results;
  int seen = -1;
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TTestForm&>(dialog);
    WhenUnderWay stop([&] { return form.TestProgressBar->Position(); }, [&] { ClickStop(*form.StopButton); });
    testing::Click(*form.OkButton(), form.OkButton()->rect().center());
    seen = stop.seen;
    results = form.TestMemo->toPlainText().toStdString();
    EXPECT_FALSE(form.StopButton->isVisible());
    form.done(mrCancel);
  });
  window->MainMenu().Item("TestMenuItem")->trigger();
  EXPECT_GT(seen, 0) << "the gauge never moved inside the member";
  EXPECT_NE(results.find("Stopped."), std::string::npos) << results;
  EXPECT_EQ(results.find("OK"), std::string::npos) << results;
}

// A stop belongs to the job it was asked of: the next job runs whole and says
// Done.
TEST_F(JobStopTest, TheJobAfterAStoppedOneRunsWhole) {
  const std::string zip = BigZip();
  const std::string out = work_ + "out/";
  auto window = Started(zip);
  const auto extract = [&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    form.AllAquaRadioButton->SetChecked(true);
    form.SetFolder(out);
    form.Ex2ArcNameAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  };
  {
    dialogs_.Play(extract);
    TMainForm& shown = *window;
    WhenUnderWay stop([&] { return Gauge(shown); }, [&] { PressEscape(shown); });
    window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
    ASSERT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
  }
  dialogs_.Play(extract);
  window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
  EXPECT_EQ(window->StatusText(), "Done");
  EXPECT_EQ(fs::file_size(out + "big.bin"), kBigSize);
}

}  // namespace
}  // namespace quarno
