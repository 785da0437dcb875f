/*
 * Tests that listed control properties and separately named values pass from one window to the
 * next through the store. AddWindow lists its properties as component and property joined by a
 * dot; showing the form restores them and closing it saves them, each under a name with an
 * underscore instead. Lists go to a key or section of their own. Between windows the tests read or
 * damage the stored values directly, and those that only check restoring switch the storage off at
 * the end.
 */
#include "controls/storage/form_storage.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/ini_file.hpp"
#include "controls/storage/text_routines.hpp"
#include "platform/base/strings.hpp"
#include "tests/controls/storage/settings_fixture.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {

// A control with a list of lines and a choice, as list and combo controls have.
class HistoryBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Items MEMBER items)
  Q_PROPERTY(int ItemIndex MEMBER item_index)
  Q_PROPERTY(double Ratio MEMBER ratio)

 public:
  using QWidget::QWidget;
  // The properties above are bound straight to these members, so a test can set one here and code
  // reading the property by name sees it, with no setter between.
  QStringList items;
  // Stands for no choice, as any real index is 0 or more.
  int item_index = -1;
  double ratio = 0;
};

namespace {

using testing::OpenStoredKey;

// The key given to the storage plus the form's class name, both set in AddWindow; the three have
// to agree.
constexpr const char* kSection = "Software\\QuarnoTest\\TAddForm";

// A window with one stored property of each kind: truth value, text, list, whole number, fraction
// and font. The names are set before the lines are listed, because the lines refer to controls by
// object name.
struct AddWindow {
  AddWindow() {
    form.SetClassName("TAddForm");
    form.setGeometry(50, 50, 400, 300);
    sub_dir = new QCheckBox(&form);
    sub_dir->setObjectName("AddSubDir");
    folder = new QLineEdit(&form);
    folder->setObjectName("FavoritesFolderEdit");
    history = new HistoryBox(&form);
    history->setObjectName("History");
    label = new QLabel(&form);
    label->setObjectName("Caption");
    storage = new TFormStorage(&form);
    storage->SetUseRegistry(true);
    storage->SetIniFileName("Software\\QuarnoTest");
    TStringList& props = storage->StoredProps();
    for (const char* line : {"AddSubDir.Checked", "FavoritesFolderEdit.Text", "History.Items",
                             "History.ItemIndex", "History.Ratio", "Caption.Font"}) {
      props.Add(line);
    }
  }
  TForm form;
  QCheckBox* sub_dir;
  QLineEdit* folder;
  HistoryBox* history;
  QLabel* label;
  TFormStorage* storage;
};

class FormStorageTest : public ::testing::Test {
 protected:
  // Comes first so that the store is redirected before the services start and until they have
  // ended.
  testing::SettingsFolder settings_;
  ScopedGuiServices services_;
};

TEST_F(FormStorageTest, PropertiesRoundTripUnderComponentUnderscoreProperty) {
  {
    AddWindow window;
    // Shown before the controls are filled, because showing restores and could otherwise replace
    // what the test sets.
    window.form.show();
    window.sub_dir->setChecked(true);
    window.folder->setText("/home/user/Favorites");
    window.history->items = {"a.zip", "b.zip", "c.zip"};
    window.history->item_index = 2;
    window.history->ratio = 0.75;
    QFont font("Courier New");
    font.setPointSize(9);
    font.setBold(true);
    window.label->setFont(font);
    window.form.close();
  }
  TRegistry key = OpenStoredKey(kSection);
  EXPECT_EQ(key.ReadString("AddSubDir_Checked"), "True");
  EXPECT_EQ(key.ReadString("FavoritesFolderEdit_Text"), "/home/user/Favorites");
  EXPECT_EQ(key.ReadString("History_ItemIndex"), "2");
  EXPECT_EQ(key.ReadString("History_Ratio"), "0.75");
  // A font has no single value: it is split into parts, each with the property name as prefix.
  EXPECT_EQ(key.ReadString("Caption_FontName"), "Courier New");
  EXPECT_EQ(key.ReadString("Caption_FontStyle"), "[fsBold]");
  EXPECT_EQ(key.ReadString("Caption_FontSize"), "9");
  // The list's key is the window's key with a dot and the value name appended, so it stands beside
  // that key and not below it. Items count from 0, so a Count of 3 ends at Item2.
  TRegistry list = OpenStoredKey(std::string(kSection) + ".History_Items");
  EXPECT_EQ(list.ReadString("Count"), "3");
  EXPECT_EQ(list.ReadString("Item2"), "c.zip");

  AddWindow again;
  again.form.show();
  EXPECT_TRUE(again.sub_dir->isChecked());
  EXPECT_EQ(again.folder->text(), "/home/user/Favorites");
  EXPECT_EQ(again.history->items, (QStringList{"a.zip", "b.zip", "c.zip"}));
  EXPECT_EQ(again.history->item_index, 2);
  // An exact comparison works because 0.75 has an exact binary form and a short decimal one.
  EXPECT_EQ(again.history->ratio, 0.75);
  EXPECT_EQ(again.label->font().family(), "Courier New");
  EXPECT_TRUE(again.label->font().bold());
  again.storage->SetActive(false);
}

TEST_F(FormStorageTest, SavingAListAgainReplacesTheOldItems) {
  // The second window restores the four items on showing before they are replaced by a single one.
  for (QStringList items : {QStringList{"1", "2", "3", "4"}, QStringList{"only"}}) {
    AddWindow window;
    window.form.show();
    window.history->items = items;
    window.form.close();
  }
  TRegistry list = OpenStoredKey(std::string(kSection) + ".History_Items");
  // The list of names must match exactly, so Item1 to Item3 of the first save have to be removed
  // and not merely left out of Count.
  EXPECT_EQ(list.ValueNames(), (std::vector<std::string>{"Count", "Item0"}));
}

TEST_F(FormStorageTest, AHugeStoredCountReadsOnlyTheItemsThatArePresent) {
  TRegistry list = OpenStoredKey(std::string(kSection) + ".History_Items");
  // Still fits a signed 32-bit number, so it reads as a valid count; only the missing Item2 can
  // end the list.
  list.WriteString("Count", "2000000000");
  list.WriteString("Item0", "first");
  list.WriteString("Item1", "second");
  AddWindow window;
  window.form.show();  // must not hang or allocate two thousand million lines
  EXPECT_EQ(window.history->items, (QStringList{"first", "second"}));
  window.storage->SetActive(false);
}

TEST_F(FormStorageTest, DamagedValuesKeepTheControlsAsTheyAre) {
  TRegistry key = OpenStoredKey(kSection);
  key.WriteString("AddSubDir_Checked", "maybe");
  key.WriteString("History_ItemIndex", "two");
  // A comma is not accepted as the decimal sign, so this does not read as 0.5.
  key.WriteString("History_Ratio", "0,5");
  key.WriteInteger("FavoritesFolderEdit_Text", 12);  // a number where text belongs
  key.WriteString("Caption_FontSize", "-3");
  key.WriteString("Caption_FontName", "Courier New");  // readable: kept beside the damage
  TRegistry list = OpenStoredKey(std::string(kSection) + ".History_Items");
  // Item0 is present, but without a readable Count the list is not taken at all.
  list.WriteString("Count", "lots");
  list.WriteString("Item0", "ignored");

  AddWindow window;
  // Set before showing, so that a restore that fell back to defaults instead of leaving the
  // control alone would be noticed.
  window.sub_dir->setChecked(true);
  window.folder->setText("kept");
  window.history->items = {"x"};
  window.history->item_index = 0;
  window.history->ratio = 1.5;
  // Remembered and not written as a number, as the default font size depends on the platform.
  const int size = window.label->font().pointSize();
  window.form.show();
  EXPECT_TRUE(window.form.isVisible());
  EXPECT_TRUE(window.sub_dir->isChecked());
  EXPECT_EQ(window.folder->text(), "kept");
  EXPECT_EQ(window.history->items, QStringList{"x"});
  EXPECT_EQ(window.history->item_index, 0);
  EXPECT_EQ(window.history->ratio, 1.5);
  EXPECT_EQ(window.label->font().pointSize(), size);
  // The parts of a font are restored one by one: the bad size is skipped while the good name still
  // applies.
  EXPECT_EQ(window.label->font().family(), "Courier New");
  window.storage->SetActive(false);
}

TEST_F(FormStorageTest, LinesThatDoNotParseOrNameMissingComponentsAreDropped) {
  AddWindow window;
  TStringList& props = window.storage->StoredProps();
  props.Add("Gone.Checked");
  props.Add("NoDot");
  props.Add(" .Text");
  props.Add("AddSubDir.NoSuchProperty");
  // Blanks around the names and a different case still find the control.
  props.Add(" addsubdir . Enabled ");
  // The lines were added after the window was built, so the check that drops bad ones has to be
  // started by hand.
  window.storage->Loaded();
  EXPECT_EQ(props.IndexOf("Gone.Checked"), -1);
  EXPECT_EQ(props.IndexOf("NoDot"), -1);
  EXPECT_EQ(props.IndexOf(" .Text"), -1);
  // A property the control lacks stays listed; it is skipped when stored.
  EXPECT_NE(props.IndexOf("AddSubDir.NoSuchProperty"), -1);
  window.form.show();
  window.form.close();
  TRegistry key = OpenStoredKey(kSection);
  EXPECT_FALSE(key.ValueExists("AddSubDir_NoSuchProperty"));
  // The stored name follows the spelling of the line with its blanks removed, not the object name
  // AddSubDir.
  EXPECT_EQ(key.ReadString("addsubdir_Enabled"), "True");
}

TEST_F(FormStorageTest, StoredValuesAreScrambledWithTheirKey) {
  {
    AddWindow window;
    // Later on, such references are used after further calls to Add, so adding a value must not
    // move the earlier ones.
    TStoredValue& password = window.storage->StoredValues().Add("Password");
    password.KeyString = "QuarnoKey";
    password.Value = QString("s3cret");
    TStoredValue& count = window.storage->StoredValues().Add("RunCount");
    count.Value = 4;
    // Runs before the value is written and may change it: 4 becomes 5 in the store.
    count.OnSave = [](TStoredValue&, QVariant& value) { value = value.toInt() + 1; };
    window.form.show();
    window.form.close();
  }
  TRegistry key = OpenStoredKey(kSection);
  EXPECT_EQ(key.ReadString("Password"), XorEncode("QuarnoKey", "s3cret"));
  EXPECT_EQ(key.ReadString("RunCount"), "5");

  AddWindow again;
  TStoredValue& password = again.storage->StoredValues().Add("Password");
  // The key is not taken from the store; the reading side has to set the same one before the form
  // is shown.
  password.KeyString = "QuarnoKey";
  TStoredValue& count = again.storage->StoredValues().Add("RunCount");
  QString seen;
  // The handler receives the restored value, here the 5 that OnSave produced.
  count.OnRestore = [&](TStoredValue&, QVariant& value) { seen = value.toString(); };
  TStoredValue& missing = again.storage->StoredValues().Add("NotStored");
  // A value with nothing stored under its name keeps what it held before.
  missing.Value = QString("default");
  again.form.show();
  EXPECT_EQ(password.Value.toString(), "s3cret");
  EXPECT_EQ(seen, "5");
  EXPECT_EQ(missing.Value.toString(), "default");
  again.storage->SetActive(false);
}

TEST_F(FormStorageTest, StoredValueNamesAreUnique) {
  TStoredValues values;
  values.Add("Name");
  // Names that differ only in case count as the same, for adding, renaming and looking up alike.
  EXPECT_THROW(values.Add("NAME"), Exception);
  TStoredValue& other = values.Add("Other");
  EXPECT_THROW(values.Rename(other, "name"), Exception);
  values.Rename(other, "Third");
  EXPECT_EQ(values["third"].Name(), "Third");
  // The refused Add left no entry behind: only Name and Third remain.
  EXPECT_EQ(values.Count(), 2);
}

TEST_F(FormStorageTest, IniFileStoreUsesSubSectionsForLists) {
  const std::string ini_name = settings_.File("check.ini");
  {
    AddWindow window;
    window.storage->SetUseRegistry(false);
    window.storage->SetIniFileName(QString::fromStdString(ini_name));
    window.form.show();
    // Enclosing quotes have to survive in list items as well as in single values, so one of each
    // is saved.
    window.history->items = {"\"quoted\"", "plain"};
    window.folder->setText("'single'");
    window.form.close();
  }
  TIniFile ini(ini_name);
  EXPECT_EQ(ini.ReadString("TAddForm.History_Items", "Count", ""), "2");
  EXPECT_EQ(ini.ReadString("TAddForm.History_Items", "Item0", ""), "\"quoted\"");
  AddWindow again;
  // The second window must be pointed at the same file before it is shown, or it would restore
  // from the registry.
  again.storage->SetUseRegistry(false);
  again.storage->SetIniFileName(QString::fromStdString(ini_name));
  again.form.show();
  EXPECT_EQ(again.history->items, (QStringList{"\"quoted\"", "plain"}));
  EXPECT_EQ(again.folder->text(), "'single'");
  again.storage->SetActive(false);
}

}  // namespace
}  // namespace quarno

#include "form_storage_test.moc"
