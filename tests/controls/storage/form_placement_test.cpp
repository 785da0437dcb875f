/*
 * Tests how a window's placement is saved to and restored from a registry key or an INI file. Most
 * tests build a Window, show its form, which restores, and close or destroy it, which saves; the
 * stored values are seeded or read directly, around the component. Tests that only look at
 * restoring switch the component off before the window goes, because destroying an open window
 * saves too. The store lives in a scratch folder for each test, so nothing carries over from one
 * test to the next.
 */
#include "controls/storage/form_placement.hpp"

#include <cstdlib>
#include <fstream>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/base/ini_file.hpp"
#include "tests/controls/storage/settings_fixture.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

using testing::OpenStoredKey;

constexpr const char* kKey = "Software\\QuarnoTest";
// The key handed to the component followed by the form's class name. Window sets both, so a change
// to kKey or to the class name there has to be repeated here.
constexpr const char* kSection = "Software\\QuarnoTest\\TExtractForm";

class FormPlacementTest : public ::testing::Test {
 protected:
  // A window with its placement component, as the program's dialogs have them.
  struct Window {
    // The geometry set here, 100,100 with 300 x 200, is what later tests expect whenever nothing
    // usable is stored. The component must be configured before the form is shown, as showing is
    // what reads the store.
    explicit Window(int version = 0, TFormBorderStyle border = bsSizeable) {
      form.SetClassName("TExtractForm");
      form.SetBorderStyle(border);
      form.setGeometry(100, 100, 300, 200);
      auto* edit = new QLineEdit(&form);
      edit->setObjectName("FolderEdit");
      auto* check = new QCheckBox(&form);
      check->setObjectName("UsePath");
      // Keeps the check box clear of the edit, which stays at the form's top left corner, where
      // the picture test looks for a control.
      check->move(0, 40);
      placement = new TFormPlacement(&form);
      placement->SetUseRegistry(true);
      placement->SetIniFileName(kKey);
      placement->SetVersion(version);
    }
    // Held by value, so the end of the enclosing scope destroys the form, and with it an open
    // window is saved. The tests use inner blocks to fix that moment before they read the store.
    TForm form;
    TFormPlacement* placement;
  };

  // Declared before the services, so the store is redirected before they are set up and the old
  // setting returns only after they are gone.
  testing::SettingsFolder settings_;
  ScopedGuiServices services_;
};

TEST_F(FormPlacementTest, DefaultsFollowTheOwner) {
  Window window;
  TFormPlacement& p = *window.placement;
  EXPECT_EQ(p.IniSection(), "TExtractForm");
  EXPECT_EQ(p.Options(), TFormPlacement::PlacementOptions(TFormPlacement::fpState) |
                             TFormPlacement::fpPosition);
  EXPECT_TRUE(p.Active());
  EXPECT_EQ(p.RegistryRoot(), TFormPlacement::prCurrentUser);

  // The section name depends on the kind of owner: a control's name is appended directly to the
  // form's class name, a plain component's after a dot. An owner that is not the form also starts
  // with no options, so it saves no placement by default.
  auto* panel = new QWidget(&window.form);
  panel->setObjectName("Panel1");
  TFormPlacement on_control(panel);
  EXPECT_EQ(on_control.IniSection(), "TExtractFormPanel1");
  EXPECT_EQ(on_control.Options(), TFormPlacement::PlacementOptions());
  QObject component(&window.form);
  component.setObjectName("Helper");
  TFormPlacement on_component(&component);
  EXPECT_EQ(on_component.IniSection(), "TExtractForm.Helper");

  // The application name is used when there is one. Otherwise the program's file name without
  // folder and extension takes its place, as quarno.bin gives quarno.
  EXPECT_EQ(TFormPlacement::DefaultRegistryName("Quarno", "/opt/quarno/quarno"), "Software\\Quarno");
  EXPECT_EQ(TFormPlacement::DefaultRegistryName("", "/opt/quarno/quarno.bin"), "Software\\quarno");
  EXPECT_EQ(TFormPlacement::DefaultIniName("/opt/quarno/quarno"), "quarno.INI");
}

TEST_F(FormPlacementTest, SavesThePlacementUnderTheDesignNames) {
  {
    Window window;
    window.form.show();  // restores (nothing stored yet)
    window.form.setGeometry(40, 60, 320, 240);
    EXPECT_TRUE(window.form.close());
  }
  TRegistry key = OpenStoredKey(kSection);
  EXPECT_EQ(key.ReadString("FormVersion"), "0");
  EXPECT_EQ(key.ReadString("ShowCmd"), "1");
  EXPECT_EQ(key.ReadString("PixelsPerInch"), "96");
  // The four numbers are left, top, right and bottom, with the right and bottom edges just outside
  // the window: 40 + 320 = 360 and 60 + 240 = 300.
  EXPECT_EQ(key.ReadString("NormPos(1024x768)"), "40,60,360,300");
  EXPECT_EQ(key.ReadString("NormPos"), "40,60,360,300");
  EXPECT_EQ(key.ReadString("MinMaxPos(1024x768)"), "-1,-1,-1,-1");
  // Closing has already hidden the form when it is saved. The next test destroys an open window
  // instead and gets 1.
  EXPECT_EQ(key.ReadString("Visible"), "0");
  // Compares the whole list in order, so an added, dropped or moved value fails here. Positions
  // are written twice, once under the screen resolution and once under the plain name.
  EXPECT_EQ(key.ValueNames(),
            (std::vector<std::string>{"FormVersion", "Flags", "ShowCmd", "PixelsPerInch",
                                      "MinMaxPos(1024x768)", "MinMaxPos", "NormPos(1024x768)",
                                      "NormPos", "Visible"}));

  // Starts at 100,100 like every Window, so the geometry below can only have come from the store.
  Window again;
  again.form.show();
  EXPECT_EQ(again.form.geometry(), QRect(40, 60, 320, 240));
}

TEST_F(FormPlacementTest, DestroyingAnOpenWindowSavesWithVisibleSet) {
  {
    // There is no call to close, so the destructor alone has to do the saving.
    Window window;
    window.form.show();
    window.form.setGeometry(10, 20, 200, 100);
  }
  TRegistry key = OpenStoredKey(kSection);
  EXPECT_EQ(key.ReadString("Visible"), "1");
  EXPECT_EQ(key.ReadString("NormPos"), "10,20,210,120");
}

TEST_F(FormPlacementTest, AWindowNeverShownDoesNotOverwriteTheStore) {
  // Differs from the geometry Window starts with; a save on destruction would turn it into
  // 100,100,400,300.
  OpenStoredKey(kSection).WriteString("NormPos", "1,2,301,202");
  {
    Window window;  // created and destroyed without being shown
  }
  EXPECT_EQ(OpenStoredKey(kSection).ReadString("NormPos"), "1,2,301,202");
  // Each save writes FormVersion, so its absence shows that nothing at all was saved, not just
  // that the position was spared.
  EXPECT_FALSE(OpenStoredKey(kSection).ValueExists("FormVersion"));
}

TEST_F(FormPlacementTest, OlderSettingsAndOtherDpiAreIgnored) {
  TRegistry key = OpenStoredKey(kSection);
  key.WriteString("FormVersion", "1");
  key.WriteString("PixelsPerInch", "96");
  key.WriteString("NormPos", "5,5,405,305");
  key.WriteString("ShowCmd", "3");
  {
    // Window version 2 against stored version 1 rejects the settings as a whole: the stored
    // ShowCmd of 3 would maximise the window, yet it stays normal. Restored still turns true, as
    // it reports that the restore step ran, not that values were applied.
    Window newer(2);  // the window's design is newer than what was stored
    newer.form.show();
    EXPECT_EQ(newer.form.geometry(), QRect(100, 100, 300, 200));
    EXPECT_EQ(newer.form.WindowState(), wsNormal);
    EXPECT_TRUE(newer.placement->Restored());
    // Without this the destructor would save version 2 and the default geometry, and the cases
    // below would no longer find the seeded values.
    newer.placement->SetActive(false);
  }
  {
    // Declared before the window, so the 120 dpi screen outlasts it. The resolution stays 1024x768
    // and only the dpi differs from the stored 96.
    ScopedGuiServices dpi120(GuiServices{.screen = std::make_shared<FixedScreenMetrics>(1024, 768, 120)});
    Window window(1);
    window.form.show();
    EXPECT_EQ(window.form.geometry(), QRect(100, 100, 300, 200));  // saved at 96
    EXPECT_EQ(window.form.WindowState(), wsMaximized);             // the state still applies
    window.placement->SetActive(false);
  }
  // Version and dpi both match again, so the position is taken: 405 - 5 = 400 wide and 305 - 5 =
  // 300 high.
  Window same(1);
  same.form.show();
  EXPECT_EQ(same.form.geometry(), QRect(5, 5, 400, 300));
}

TEST_F(FormPlacementTest, ResolutionSpecificPositionWinsAndFixedBordersKeepTheirSize) {
  TRegistry key = OpenStoredKey(kSection);
  // Both names are present with different rectangles, so the result shows which one is preferred.
  key.WriteString("NormPos(1024x768)", "30,40,530,440");
  key.WriteString("NormPos", "0,0,10,10");
  Window dialog(0, bsDialog);
  dialog.form.SetPosition(poScreenCenter);
  dialog.form.show();
  // Only the corner is taken over. The stored rectangle is 500 x 400, but a dialog border keeps
  // the designed 300 x 200.
  EXPECT_EQ(dialog.form.geometry(), QRect(30, 40, 300, 200));
  // The form asked to be centred; applying a stored position has to drop that, as the two
  // contradict each other.
  EXPECT_EQ(dialog.form.Position(), poDesigned);
  dialog.placement->SetActive(false);
}

// The stored rectangle reaches the platform window: the window opens where it
// was left, in its stored size, and draws all of it. With QUARNO_SNAPSHOT_DIR
// set the window (and, on a display that can be read back, the screen) is
// written there to be looked at.
TEST_F(FormPlacementTest, AStoredPlacementOpensTheWindowWhereItWasLeft) {
  TRegistry key = OpenStoredKey(kSection);
  key.WriteString("NormPos(1024x768)", "220,130,580,370");
  key.WriteString("PixelsPerInch", "96");
  key.WriteString("ShowCmd", "1");
  Window window;
  // Gives the window one known colour, the same as blue below, so that an unpainted area can be
  // told from window background.
  window.form.setStyleSheet("QMainWindow { background: #3060c0; }");
  window.form.show();
  ASSERT_EQ(window.form.geometry(), QRect(220, 130, 360, 240));
  ASSERT_NE(window.form.windowHandle(), nullptr);
  // Asks the platform window as well, since the widget's own geometry could be right while the
  // native window was not.
  EXPECT_EQ(window.form.windowHandle()->geometry(), QRect(220, 130, 360, 240));
  const QImage picture = window.form.grab().toImage();
  if (const char* dir = std::getenv("QUARNO_SNAPSHOT_DIR")) {
    picture.save(QString(dir) + "/form_stored_placement.png");
    // The screen can only show what has been painted, so painting and pending events are finished
    // before it is grabbed.
    window.form.repaint();
    QCoreApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      screen->grabWindow(0).save(QString(dir) + "/form_stored_placement_screen.png");
    }
  }
  // Must hold before the pixels are read: 359,239 is the last pixel of a 360 x 240 picture.
  ASSERT_EQ(picture.size(), QSize(360, 240));
  const QColor blue(0x30, 0x60, 0xc0);
  // The far corners and edges are window, not left unpainted.
  for (const QPoint& p : {QPoint(359, 239), QPoint(359, 100), QPoint(180, 239)}) {
    EXPECT_EQ(picture.pixelColor(p), blue) << p.x() << "," << p.y();
  }
  // The controls stand where they were put.
  EXPECT_NE(picture.pixelColor(5, 5), blue);
  window.placement->SetActive(false);
}

TEST_F(FormPlacementTest, DamagedValuesGiveDefaultsAndTheWindowStillOpens) {
  struct Case {
    const char* norm_pos;
    QRect expected;
  };
  // Covers text in place of a number, missing numbers, an extreme edge and a rectangle off the
  // screen. The last row shows that blanks around numbers are accepted: 450 - 50 = 400 by 360 - 60
  // = 300.
  const Case cases[] = {
      {"abc,1,2,3", QRect(100, 100, 300, 200)},
      {"10,20", QRect(100, 100, 300, 200)},         // right edge 0: not applied
      {"1,1,99999999,5", QRect(100, 100, 300, 200)},
      {"-5000,-5000,-4000,-4000", QRect(100, 100, 300, 200)},  // nowhere on the screen
      {"", QRect(100, 100, 300, 200)},
      {" 50 , 60 , 450 , 360 ", QRect(50, 60, 400, 300)},
  };
  for (const Case& c : cases) {
    TRegistry key = OpenStoredKey(kSection);
    // Each pass writes all its values again, and the window is switched off at the end, so no case
    // sees what an earlier one left.
    key.WriteString("NormPos", c.norm_pos);
    key.WriteString("ShowCmd", "garbage");
    // An unreadable dpi does not block the position, or the last row could not be applied.
    key.WriteString("PixelsPerInch", "ninety-six");
    key.WriteString("Flags", "");
    key.WriteInteger("MinMaxPos", 7);  // a number where text belongs
    Window window;
    window.form.show();
    EXPECT_TRUE(window.form.isVisible()) << c.norm_pos;
    EXPECT_EQ(window.form.geometry(), c.expected) << c.norm_pos;
    EXPECT_EQ(window.form.WindowState(), wsNormal) << c.norm_pos;
    window.placement->SetActive(false);
  }
  // A version that does not read is no version: 0, below a window's version 1.
  OpenStoredKey(kSection).WriteString("FormVersion", "one");
  // This rectangle is valid, so the version is the only reason for the window to keep its default
  // geometry.
  OpenStoredKey(kSection).WriteString("NormPos", "50,60,450,360");
  Window versioned(1);
  versioned.form.show();
  EXPECT_EQ(versioned.form.geometry(), QRect(100, 100, 300, 200));
  versioned.placement->SetActive(false);
}

TEST_F(FormPlacementTest, AnUnreadableStoreStillOpensTheWindow) {
  // The temporary stream is closed at the end of this statement, so the damaged text is on disk
  // before the window reads it.
  std::ofstream(settings_.File("current_user.reg")) << "this is not\n[a registry\x01 file\n";
  Window window;
  window.form.show();
  EXPECT_TRUE(window.form.isVisible());
  EXPECT_EQ(window.form.geometry(), QRect(100, 100, 300, 200));
  EXPECT_TRUE(window.form.close());  // and saving afresh works or fails quietly
}

// A hand-edited INI file: what reads is used, what does not gives defaults,
// and saving keeps the sections that belong to others.
TEST_F(FormPlacementTest, AHandEditedIniFileKeepsWhatReadsAndTheRest) {
  const std::string ini_name = settings_.File("edited.ini");
  // Mixes a section of another owner, lines without an equals sign, an unreadable ShowCmd and an
  // entry without a name around one good position.
  std::ofstream(ini_name) << "[Other]\nKeep=yes\nthis line is no value\n"
                          << "[TExtractForm]\nNormPos=50,60,450,360\nShowCmd=what\n"
                          << "\x01\x02 junk\nPixelsPerInch=96\n=no name\n";
  {
    Window window;
    window.placement->SetUseRegistry(false);
    // With the registry switched off the same setting takes a file path instead of a key.
    window.placement->SetIniFileName(QString::fromStdString(ini_name));
    window.form.show();
    EXPECT_TRUE(window.form.isVisible());
    EXPECT_EQ(window.form.geometry(), QRect(50, 60, 400, 300));
    EXPECT_EQ(window.form.WindowState(), wsNormal);
    // Moved away from the restored place, so the value checked below must come from this save.
    window.form.setGeometry(70, 80, 400, 300);
    EXPECT_TRUE(window.form.close());
  }
  TIniFile ini(ini_name);
  EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "yes");
  EXPECT_EQ(ini.ReadString("TExtractForm", "NormPos", ""), "70,80,470,380");
  EXPECT_EQ(ini.ReadString("TExtractForm", "ShowCmd", ""), "1");
}

TEST_F(FormPlacementTest, StateAndActiveControlAreRestored) {
  TRegistry key = OpenStoredKey(kSection);
  key.WriteString("ShowCmd", "3");
  // Written in lower case although the control is called UsePath: the name is matched without
  // regard to case.
  key.WriteString("ActiveControl", "usepath");
  Window window;
  // The active control is not among the default options and has to be added before the form is
  // shown.
  window.placement->SetOptions(window.placement->Options() | TFormPlacement::fpActiveControl);
  bool restored_event = false;
  window.placement->OnRestorePlacement = [&](QObject*) { restored_event = true; };
  window.form.show();
  EXPECT_EQ(window.form.WindowState(), wsMaximized);
  EXPECT_TRUE(restored_event);
  EXPECT_EQ(window.form.ActiveControl()->objectName(), "UsePath");
  window.placement->SetActive(false);
}

TEST_F(FormPlacementTest, PreventResizeFixesTheSizeAndMinMaxLimitsApply) {
  Window window;
  // Pins both limits to the current 300 x 200 and takes the maximise button away; switching it off
  // again brings the button back.
  window.placement->SetPreventResize(true);
  window.form.show();
  EXPECT_EQ(window.form.minimumSize(), QSize(300, 200));
  EXPECT_EQ(window.form.maximumSize(), QSize(300, 200));
  EXPECT_FALSE(window.form.BorderIcons() & biMaximize);
  window.placement->SetPreventResize(false);
  EXPECT_TRUE(window.form.BorderIcons() & biMaximize);
  // Limits reach a window that is already open. Each one stands alone: only a minimum width and a
  // maximum height are set.
  window.placement->MinMaxInfo()->SetMinTrackWidth(250);
  window.placement->MinMaxInfo()->SetMaxTrackHeight(400);
  EXPECT_EQ(window.form.minimumWidth(), 250);
  EXPECT_EQ(window.form.maximumHeight(), 400);
  window.placement->SetActive(false);
}

TEST_F(FormPlacementTest, IniFileStoreKeepsQuotedValues) {
  const std::string ini_name = settings_.File("quarno.ini");
  TIniFile ini(ini_name);
  // Quotes enclosing the whole value are the hard case, since an INI reader may strip such a pair.
  // The third value has them only inside.
  WriteStoredString(ini, "Paths", "Quoted", "\"C:\\My Files\"");
  WriteStoredString(ini, "Paths", "Single", "'x'");
  WriteStoredString(ini, "Paths", "Plain", "a \"b\" c");
  EXPECT_EQ(ini.ReadString("Paths", "Quoted", ""), "\"C:\\My Files\"");
  EXPECT_EQ(ini.ReadString("Paths", "Single", ""), "'x'");
  EXPECT_EQ(ini.ReadString("Paths", "Plain", ""), "a \"b\" c");

  {
    Window window;
    window.placement->SetUseRegistry(false);
    window.placement->SetIniFileName(QString::fromStdString(ini_name));
    window.form.show();
    window.form.setGeometry(11, 22, 333, 222);
    window.form.close();
  }
  // This object was made before the window saved, and still sees the new section. The edges are 11
  // + 333 = 344 and 22 + 222 = 244.
  EXPECT_EQ(ini.ReadString("TExtractForm", "NormPos", ""), "11,22,344,244");
}

}  // namespace
}  // namespace quarno
