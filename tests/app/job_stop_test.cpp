// A long job in the main window shows its gauge move inside one big member and
// stops at Escape or at a click on the Stop button: the window says "Stopped"
// without a failure box, the archive is as it was and no partial file is left.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/main_block.hpp"
#include "app/main_form.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "engine/ark_dir.hpp"
#include "formats/archiver-libs/archive_file.hpp"
#include "platform/base/dynamic_library.hpp"
#include "controls/dialog/flat_progress_bar.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/furniture/status_bar.hpp"
#include "controls/furniture/status_panel.hpp"
#include "controls/furniture/status_panels.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/shared_fixture.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;

// Big enough that a job on it takes many of the window's repaints; zeros, so
// that the file is sparse and the archives of it small.
constexpr std::uintmax_t kBigSize = std::uintmax_t{512} << 20;

bool HaveTar() { return std::system("command -v tar >/dev/null 2>&1") == 0; }

// An LHA archive of the files named in folder, written by the library (stored
// as they are when store_only).
bool MakeLzh(const std::string& folder, const std::string& lzh, const std::vector<std::string>& names,
             bool store_only = false) {
  SetLibraryFolder(QUARNO_BIN_DIR);
  TArchiveFile file;
  file.SetFileName(lzh);
  file.Options().PackFilter = PfArchiver;
  if (store_only) file.Options().UserOptions = "-z";
  const int code = file.PackFiles(0, nullptr, folder, FileArguments(names.begin(), names.end()));
  SetLibraryFolder("");
  return code == 0;
}

// The file's bytes, read in one go: the archives here run to hundreds of MB.
std::string Bytes(const std::string& path) {
  std::string bytes(static_cast<size_t>(fs::file_size(path)), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) bytes.clear();
  return bytes;
}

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
  // The big archives take a sanitized build most of a minute to make, so every
  // test program of the suite shares one set. The LHA one is the library's
  // own, so a rebuilt library makes a new set.
  static void SetUpTestSuite() {
    if (!HaveZipPeer()) return;
    const auto written = fs::last_write_time(testing::ProgramFile("unlha32.so"));
    const auto writer = std::chrono::file_clock::to_sys(written).time_since_epoch().count();
    const std::string name = "jobstop-" + std::to_string(kBigSize) + "-" + std::to_string(writer);
    shared_ = testing::SharedFixtureFolder(name, [](const std::string& folder) {
      fs::create_directories(folder + "in");
      { std::ofstream(folder + "in/big.bin"); }
      fs::resize_file(folder + "in/big.bin", kBigSize);
      const std::string zip = "cd '" + folder + "in' && zip -q -1 ../big.zip big.bin";
      if (std::system(zip.c_str()) != 0) return false;
      const std::string tar = "cd '" + folder + "in' && tar czf ../big.tgz big.bin";
      if (HaveTar() && std::system(tar.c_str()) != 0) return false;
      if (!MakeLzh(folder + "in/", folder + "big.lzh", {"big.bin"})) return false;
      fs::remove_all(folder + "in");
      return true;
    });
    ASSERT_FALSE(shared_.empty()) << "the big archives could not be made";
  }

  void SetUp() override {
    if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  }
  // The big archive of the kind (its extension), copied for this test.
  std::string Big(const std::string& extension = "zip") {
    const std::string archive = work_ + "big." + extension;
    fs::copy_file(shared_ + "big." + extension, archive);
    return archive;
  }
  // An archive of the kind holding drop.txt and then a big member, big.bin, whose
  // copy takes the window many repaints: a tarball's copy is compressed again, so
  // noise of some tens of MB does; an LHA member is copied as it is stored, so it
  // is stored, and big.
  std::string DropArchive(const std::string& extension) {
    const std::string folder = work_ + "drop/";
    fs::create_directories(folder);
    EXPECT_TRUE(testing::WriteFile(folder + "drop.txt", "dropped"));
    const std::string archive = work_ + "drop." + extension;
    if (extension == "lzh") {
      { std::ofstream(folder + "big.bin"); }
      fs::resize_file(folder + "big.bin", kBigSize);
      EXPECT_TRUE(MakeLzh(folder, archive, {"drop.txt", "big.bin"}, true));
    } else {
      EXPECT_TRUE(testing::WriteFile(folder + "big.bin", testing::NoiseBytes(std::size_t{48} << 20)));
      const std::string tar = "cd '" + folder + "' && tar czf '" + archive + "' drop.txt big.bin";
      EXPECT_EQ(std::system(tar.c_str()), 0);
    }
    fs::remove_all(folder);
    return archive;
  }
  std::string BigZip() { return Big("zip"); }
  // A tar.bz2 of 16 MB of noise, then a small member, last.txt: bzip2 is slow to
  // decode noise, so a walk of the stream for its headers takes many of the
  // window's repaints before the last member is met. `first` names small members
  // (1 KB of noise each) stored before the noise.
  std::string NoiseTarball(const std::vector<std::string>& first = {}) {
    const std::string folder = work_ + "noise/";
    fs::create_directories(folder);
    std::string members;
    for (const std::string& name : first) {
      EXPECT_TRUE(testing::WriteFile(folder + name, testing::NoiseBytes(1024)));
      members += "'" + name + "' ";
    }
    EXPECT_TRUE(testing::WriteFile(folder + "noise.bin", testing::NoiseBytes(std::size_t{16} << 20)));
    EXPECT_TRUE(testing::WriteFile(folder + "last.txt", "last"));
    const std::string archive = work_ + "noise.tar.bz2";
    const std::string tar =
        "cd '" + folder + "' && tar cjf '" + archive + "' " + members + "noise.bin last.txt";
    EXPECT_EQ(std::system(tar.c_str()), 0);
    fs::remove_all(folder);
    return archive;
  }
  // A small archive of the kind, holding keep.txt.
  std::string Small(const std::string& extension) {
    const std::string archive = work_ + "small." + extension;
    fs::create_directories(work_ + "keep");
    EXPECT_TRUE(testing::WriteFile(work_ + "keep/keep.txt", "kept"));
    if (extension == "lzh") {
      EXPECT_TRUE(MakeLzh(work_ + "keep/", archive, {"keep.txt"}));
    } else {
      EXPECT_EQ(std::system(("cd '" + work_ + "keep' && tar czf '" + archive + "' keep.txt").c_str()), 0);
    }
    fs::remove_all(work_ + "keep");
    return archive;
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

  struct Case {
    std::string what;
    std::string archive;
    const char* item;
    std::function<void(TDialogForm&)> answer;
    bool escape;  // else the Stop button
    std::string drop = {};  // the member a delete takes out, its question answered Yes
  };
  // Runs the case's command and stops it once the gauge has moved: the window
  // says "Stopped" without a failure box, the archive's bytes and its folder
  // are as they were (no copy beside it, no lock) and out holds nothing.
  void StopsAndLeavesNothing(const Case& c, const std::string& out) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes(c.archive);
    const std::set<std::string> beside = FolderNames(work_);
    auto window = Started(c.archive);
    ASSERT_TRUE(window->ArchiveMode());
    answers_.Clear();
    if (c.answer) dialogs_.Play(c.answer);
    if (!c.drop.empty()) {
      SelectOnly(*window, c.drop);
      answers_.Answer(mrYes);
    }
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
    // A delete asks only whether to delete.
    ASSERT_EQ(answers_.Questions().size(), c.drop.empty() ? 0u : 1u);
    if (!c.drop.empty()) EXPECT_EQ(answers_.Questions().front().text.rfind("Are you sure", 0), 0u);
    EXPECT_FALSE(window->StopButton()->isVisible());
    EXPECT_TRUE(Bytes(c.archive) == before) << "the archive changed";
    EXPECT_EQ(FolderNames(work_), beside);
    EXPECT_TRUE(FolderNames(out).empty()) << *FolderNames(out).begin();
  }
  // The add dialog's answer: the file dropped in, OK.
  static std::function<void(TDialogForm&)> AddAnswer(const std::string& file) {
    return [file](TDialogForm& dialog) {
      auto& form = static_cast<TAddForm&>(dialog);
      form.DropPaths({file});
      form.done(mrOk);
    };
  }
  // The extract dialog's answer: every member into out, OK.
  static std::function<void(TDialogForm&)> ExtractAnswer(const std::string& out) {
    return [out](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      form.AllAquaRadioButton->SetChecked(true);
      form.SetFolder(out);
      form.Ex2ArcNameAquaCheckBox->SetChecked(false);
      form.done(mrOk);
    };
  }

  static std::string shared_;  // the folder of the big archives
};

std::string JobStopTest::shared_;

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

  const Case cases[] = {
      {"add", zip, "AddFilesMenuItem", AddAnswer(big_file), true},
      {"extract", big_zip, "ExtractFilesMenuItem", ExtractAnswer(out), false},
      {"convert", big_zip, "ConvertArchiveMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TConvertArchiveForm&>(dialog);
         SetTextOf(form.TargetEdit, out + "big.tar");
         form.done(mrOk);
       },
       true},
  };
  for (const Case& c : cases) StopsAndLeavesNothing(c, out);
}

// The same for the kinds the archiver libraries write: tarballs and LHA. The
// libraries report the bytes of a member as they copy it, so the gauge moves and
// the stop takes inside the one big member.
TEST_F(JobStopTest, ArchiverLibraryKindsStopInsideTheMember) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string big_file = BigFile();
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  for (const std::string kind : {"tgz", "lzh"}) {
    const Case cases[] = {
        {kind + " add", Small(kind), "AddFilesMenuItem", AddAnswer(big_file), true},
        {kind + " extract", Big(kind), "ExtractFilesMenuItem", ExtractAnswer(out), false},
    };
    for (const Case& c : cases) StopsAndLeavesNothing(c, out);
  }
}

// A delete from a tarball or an LHA archive copies the members it keeps into a
// new archive: the gauge moves inside the big kept member and a stop takes there,
// leaving the archive as it was. Unstopped, the same delete is done and the peers
// find only the kept member. The window's stop is tried on the tarball alone: an
// LHA member is copied as stored, faster than the window repaints its gauge on a
// quick machine (the library's own test stops that copy inside the member).
TEST_F(JobStopTest, DeletesFromArchiverLibraryKindsStopInsideAKeptMember) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  const struct {
    std::string kind;
    std::string peer_list;  // the peer's listing, one name a line
  } kinds[] = {{"tgz", "bsdtar -tf"}, {"lzh", "lhasa l"}};
  for (const auto& k : kinds) {
    const std::string archive = DropArchive(k.kind);
    if (k.kind == "tgz") {
      StopsAndLeavesNothing({k.kind + " delete", archive, "DeleteFilesMenuItem", nullptr, true, "drop.txt"},
                            out);
    }

    auto window = Started(archive);
    SelectOnly(*window, "drop.txt");
    answers_.Answer(mrYes);
    window->MainMenu().Item("DeleteFilesMenuItem")->trigger();
    EXPECT_EQ(window->StatusText(), "Done") << k.kind;
    EXPECT_EQ(window->ArkListView1()->RowCount(), 1) << k.kind;
    EXPECT_EQ(Row(*window, "big.bin"), 0) << k.kind;
    window.reset();
    const std::string listing = testing::CommandOutput(k.peer_list + " '" + archive + "' 2>&1");
    EXPECT_NE(listing.find("big.bin"), std::string::npos) << k.kind << ": " << listing;
    EXPECT_EQ(listing.find("drop.txt"), std::string::npos) << k.kind << ": " << listing;
    fs::remove(archive);
  }
}

// An add to a tarball copies the members already there on the way; the gauge
// heads for the added file's bytes, so while the big member is copied it does not
// show the job as done.
TEST_F(JobStopTest, AnAddDoesNotShowItselfDoneWhileCopyingABigMember) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string archive = DropArchive("tgz");
  fs::create_directories(work_ + "add");
  ASSERT_TRUE(testing::WriteFile(work_ + "add/new.txt", "new"));
  auto window = Started(archive);
  dialogs_.Play(AddAnswer(work_ + "add/new.txt"));
  bool copy_seen = false;
  int gauge_then = -1;  // the most the gauge showed while big.bin was copied
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window->StatusText() != "big.bin") return;
    copy_seen = true;
    gauge_then = std::max(gauge_then, Gauge(*window));
  });
  watch.start(0);
  window->MainMenu().Item("AddFilesMenuItem")->trigger();
  watch.stop();
  EXPECT_TRUE(copy_seen);
  EXPECT_LT(gauge_then, 100);
  EXPECT_EQ(window->StatusText(), "Done");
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

// Extracting every member of a compressed tarball reads its list again first,
// which decodes the whole stream before the first member is reached. The gauge
// and the Stop button show from the start and the gauge follows the file read;
// Escape then stops the job there: "Stopped", nothing extracted.
TEST_F(JobStopTest, AnExtractionStopsWhileTheTarballIsReadBeforeItsMembers) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string archive = NoiseTarball();
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  auto window = Started(archive);
  ASSERT_EQ(window->ArkListView1()->RowCount(), 2);
  TMainForm& shown = *window;
  bool member_reached = false;
  bool pressed = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::string text = shown.StatusText();
    if (text == "noise.bin" || text == "last.txt") member_reached = true;
    if (pressed || member_reached) return;
    if (!shown.StopButton()->isVisible() || Gauge(shown) <= 0) return;
    pressed = true;
    PressEscape(*shown.ArkListView1());
  });
  watch.start(0);
  dialogs_.Play(ExtractAnswer(out));
  window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
  watch.stop();
  EXPECT_TRUE(pressed) << "no gauge moved before the first member";
  EXPECT_FALSE(member_reached);
  EXPECT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
  EXPECT_FALSE(window->StopButton()->isVisible());
  EXPECT_TRUE(answers_.Questions().empty()) << answers_.Questions().front().text;
  EXPECT_TRUE(FolderNames(out).empty()) << *FolderNames(out).begin();
}

// A stopped extraction of every member leaves the member list as the archive is:
// the members its listing read before the stop (a.bin and b.bin, met before the
// noise) are not shown as the whole archive.
TEST_F(JobStopTest, AStoppedExtractionKeepsTheWholeMemberList) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string archive = NoiseTarball({"a.bin", "b.bin"});
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  auto window = Started(archive);
  const std::set<std::string> members{"a.bin", "b.bin", "noise.bin", "last.txt"};
  auto rows = [&window] {
    std::set<std::string> names;
    TArkListView& list = *window->ArkListView1();
    for (int row = 0; row < list.RowCount(); ++row) names.insert(list.CellText(row, TArkListView::kNameColumn));
    return names;
  };
  ASSERT_EQ(rows(), members);
  // Past a tenth of the file the walk is inside noise.bin: a.bin and b.bin are read.
  TMainForm& shown = *window;
  WhenUnderWay stop([&] { return Gauge(shown) >= 10 ? Gauge(shown) : 0; },
                    [&] { PressEscape(*shown.ArkListView1()); });
  dialogs_.Play(ExtractAnswer(out));
  window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
  ASSERT_GT(stop.seen, 0) << "the listing was never stopped";
  EXPECT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
  EXPECT_EQ(rows(), members);
  EXPECT_EQ(window->ArkDir1().ContentCount, 4);
  EXPECT_TRUE(FolderNames(out).empty()) << *FolderNames(out).begin();
}

// Opening a compressed tarball reads the whole stream for its list. Opened at
// start-up or through File > Open, the window is on screen, with the gauge
// following the file read and the Stop button, before the list is filled; a
// real Escape then stops the open: the window says Stopped and shows nothing
// open (no half list passed off as the archive), with no failure box.
TEST_F(JobStopTest, AnOpenShowsItsGaugeAndStopsAtEscape) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string archive = NoiseTarball();
  struct Case {
    const char* how;
    bool at_start;  // else File > Open
  };
  for (const Case& c : {Case{"at start-up", true}, Case{"File > Open", false}}) {
    SCOPED_TRACE(c.how);
    answers_.Clear();
    std::unique_ptr<TMainForm> window;
    bool on_screen_before_list = false;  // window exposed, gauge moving, Stop shown, no member yet
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!window || on_screen_before_list) return;
      const QWindow* handle = window->windowHandle();
      if (!handle || !handle->isExposed() || !window->StopButton()->isVisible()) return;
      if (Gauge(*window) <= 0 || window->ArkDir1().ContentCount != 0) return;
      on_screen_before_list = true;
      QWidget* focus = QApplication::focusWidget();
      PressEscape(focus ? *focus : static_cast<QWidget&>(*window));
    });
    watch.start(0);
    if (c.at_start) {
      window = StartMainWindow(archive);
      ASSERT_TRUE(OnScreen(*window));
    } else {
      window = Started();
      dialogs_.AnswerFile(archive);
      window->MainMenu().Item("OpenArchiveMenuItem")->trigger();
    }
    watch.stop();
    EXPECT_TRUE(on_screen_before_list) << "no gauge and Stop on screen while the list was read";
    EXPECT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
    EXPECT_FALSE(window->ArchiveMode());
    EXPECT_EQ(window->ArkListView1()->RowCount(), 0);
    EXPECT_FALSE(window->StopButton()->isVisible());
    EXPECT_TRUE(answers_.Questions().empty()) << answers_.Questions().front().text;
  }
}

// The test dialog lists the archive before it tests it; on a compressed tarball
// that listing reads the whole stream. The dialog's gauge moves meanwhile and
// its Stop button stops the listing itself: no member was listed whole, and the
// results say Stopped.
TEST_F(JobStopTest, TheTestDialogStopsWhileTheTarballIsListed) {
  if (!HaveTar()) GTEST_SKIP() << "tar is not installed";
  const std::string archive = NoiseTarball();
  auto window = Started(archive);
  std::string results;
  bool pressed = false;
  int listed = -1;  // the members the dialog's engine listed in the end
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TTestForm&>(dialog);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // The dialog's engine holds no member until its listing ends.
      if (pressed || form.TestArkDir().ContentCount != 0) return;
      if (!form.StopButton->isVisible() || form.TestProgressBar->Position() <= 0) return;
      pressed = true;
      ClickStop(*form.StopButton);
    });
    watch.start(0);
    testing::Click(*form.OkButton(), form.OkButton()->rect().center());
    watch.stop();
    listed = form.TestArkDir().ContentCount;
    results = form.TestMemo->toPlainText().toStdString();
    EXPECT_FALSE(form.StopButton->isVisible());
    form.done(mrCancel);
  });
  window->MainMenu().Item("TestMenuItem")->trigger();
  EXPECT_TRUE(pressed) << "the gauge never moved while the tarball was listed";
  EXPECT_LT(listed, 2) << "the listing ran to its end";
  EXPECT_NE(results.find("Stopped."), std::string::npos) << results;
  EXPECT_EQ(results.find("no errors"), std::string::npos) << results;
}

// Escape while a conversion packs its target, a tar.bz2: the status bar says
// "Stopping..." at once, painted before the engine returns, and nothing after
// it names a file; the job ends "Stopped" and writes no target.
TEST_F(JobStopTest, AStoppedConversionSaysStoppingAtOnce) {
  const std::string zip = BigZip();
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  auto window = Started(zip);
  TMainForm& shown = *window;
  bool pressed = false;
  bool running = true;
  std::vector<std::string> painted;  // the status text at each paint of the bar after Escape
  struct PaintWatch : QObject {
    std::function<void()> on_paint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) on_paint();
      return false;
    }
  } paints;
  paints.on_paint = [&] {
    if (pressed && running) painted.push_back(shown.StatusText());
  };
  shown.StatusBar()->installEventFilter(&paints);
  std::vector<std::string> seen;  // the status text whenever the job let events through, after Escape
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (pressed) {
      seen.push_back(shown.StatusText());
      return;
    }
    // Packing: the target is being written, and its gauge has moved.
    if (FolderNames(out).empty() || Gauge(shown) <= 0 || Gauge(shown) >= 100) return;
    pressed = true;
    PressEscape(*shown.ArkListView1());
  });
  watch.start(0);
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TConvertArchiveForm&>(dialog);
    SetTextOf(form.TargetEdit, out + "big.tar.bz2");
    form.done(mrOk);
  });
  window->MainMenu().Item("ConvertArchiveMenuItem")->trigger();
  running = false;
  watch.stop();
  shown.StatusBar()->removeEventFilter(&paints);
  ASSERT_TRUE(pressed) << "the packing was never seen under way";
  ASSERT_FALSE(painted.empty()) << "the status bar was not painted before the job ended";
  EXPECT_EQ(painted.front(), "Stopping...");
  for (const std::string& text : painted) EXPECT_EQ(text, "Stopping...");
  for (const std::string& text : seen) EXPECT_EQ(text, "Stopping...");
  EXPECT_EQ(window->StatusText(), TMainForm::kStoppedStatus);
  EXPECT_TRUE(FolderNames(out).empty()) << *FolderNames(out).begin();
}

// A stop belongs to the job it was asked of: the next job runs whole and says
// Done.
TEST_F(JobStopTest, TheJobAfterAStoppedOneRunsWhole) {
  const std::string zip = BigZip();
  const std::string out = work_ + "out/";
  auto window = Started(zip);
  const auto extract = ExtractAnswer(out);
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

