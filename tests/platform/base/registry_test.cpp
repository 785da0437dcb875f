/*
 * Checks the key and value interface that programs use on top of the file store: TRegistry with
 * its current root and open key, and TRegIniFile, which treats subkeys as INI sections. The tests
 * open or create a key, act relative to it, and then look at results through the same object, a
 * second object on the same folder, or the file's text. State lies in two places: root, open key
 * and access belong to each object, while keys and values are shared through the file. A change by
 * one object must therefore be seen by another on its next call.
 */
#include "platform/base/registry.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Here the scratch folder itself serves as the configuration folder, so the user's file lies
// directly in it.
class RegistryTest : public ::testing::Test {
 protected:
  std::string UserText() const {
    std::string text;
    // The result is ignored on purpose of the signature: a test may ask before any file has been
    // written, and that alone should not fail it.
    ReadFileIfExists(dir_ + "/current_user.reg", text);
    return text;
  }
  // Turns an expected ERegistryException into its text, so a test can compare the exact message in
  // one line. If nothing is thrown, the marker returned matches no real message; exceptions of
  // other types pass through and fail the test.
  static std::string MessageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ERegistryException& e) {
      return e.Message();
    }
    return "<no exception>";
  }

  // Must stay above dir_, whose initialiser reads the path from it.
  testing::ScratchFolder scratch_{"registry-"};
  std::string dir_ = scratch_.Bare();
};

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAskedAndResolvesRelativeNames) {
  TRegistry reg(dir_);
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_FALSE(reg.OpenKey("Software\\Quarno", false));
  // A failed open leaves the object as it was, here with no key open, which a handle of 0 stands
  // for.
  EXPECT_EQ(reg.CurrentKey(), 0u);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarno", true));
  EXPECT_NE(reg.CurrentKey(), 0u);
  EXPECT_EQ(reg.CurrentPath(), "Software\\Quarno");

  ASSERT_TRUE(reg.OpenKey("Common", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Quarno\\Common");
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\quarno", false));  // from the root, any case
  // The current path repeats the spelling used to open the key, while KeyNames below gives the
  // spelling the key was made with.
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\quarno");
  EXPECT_TRUE(reg.KeyExists("COMMON"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Quarno\\Common"));
  // Common exists below the open key, but the leading backslash makes the search start at the
  // root, where there is none.
  EXPECT_FALSE(reg.KeyExists("\\Common"));

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_EQ(reg.CurrentPath(), "");
  // With no key open, a name without a leading backslash is looked up from the root.
  EXPECT_TRUE(reg.KeyExists("Software\\Quarno\\Common"));
  // The key keeps the spelling it was made with.
  ASSERT_TRUE(reg.OpenKey("software", false));
  EXPECT_EQ(reg.KeyNames(), (Names{"Quarno"}));
}

TEST_F(RegistryTest, TypedValuesAndTheClassLibrarysReadErrors) {
  TRegistry reg(dir_);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarno\\Config", true));
  reg.WriteString("Text", "hello");
  reg.WriteString("", "the default");
  reg.WriteInteger("Number", -5);
  reg.WriteBool("Flag", true);
  const unsigned char bytes[] = {0, 1, 0xFE, 0xFF};
  reg.WriteBinaryData("Blob", bytes, sizeof bytes);

  EXPECT_EQ(reg.ReadString("text"), "hello");
  EXPECT_EQ(reg.ReadString(""), "the default");
  EXPECT_EQ(reg.ReadInteger("NUMBER"), -5);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  unsigned char out[8] = {};
  // Returns the number of bytes copied, 4, not the size of the buffer, 8.
  EXPECT_EQ(reg.ReadBinaryData("Blob", out, sizeof out), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\0\1\xFE\xFF", 4));
  EXPECT_EQ(reg.ReadBinaryData("Blob"), std::string("\0\1\xFE\xFF", 4));

  // Expected type and size of stored values. The size of a text counts a closing zero, so the five
  // letters of hello give 6; an integer takes 4 bytes, and a missing value gives -1.
  struct TypeCase {
    const char* name;
    TRegDataType type;
    int size;
  } types[] = {{"Text", rdString, 6}, {"Number", rdInteger, 4}, {"Blob", rdBinary, 4},
               {"Missing", rdUnknown, -1}};
  for (const auto& c : types) {
    EXPECT_EQ(reg.GetDataType(c.name), c.type) << c.name;
    EXPECT_EQ(reg.GetDataSize(c.name), c.size) << c.name;
  }

  // A missing text reads as empty; other reads of a missing or mistyped value raise.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  // The binary read into a buffer is an exception among reads of missing values: it reports 0
  // bytes instead of raising.
  EXPECT_EQ(reg.ReadBinaryData("Missing", out, sizeof out), 0);
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(MessageOf([&] { reg.ReadBool("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
  EXPECT_EQ(MessageOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
  EXPECT_EQ(MessageOf([&] { reg.ReadString("Blob"); }), "Invalid data type for 'Blob'");
  EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Text", out, sizeof out); }),
            "Invalid data type for 'Text'");
  // The value has 4 bytes and the buffer 3. The read raises instead of handing over a shortened
  // value.
  EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Blob", out, 3); }),
            "Invalid data type for 'Blob'");

  // Rewriting a value keeps its place and spelling, and may change its type.
  reg.WriteString("NUMBER", "now text");
  EXPECT_EQ(reg.ValueNames(), (Names{"Text", "", "Number", "Flag", "Blob"}));
  EXPECT_EQ(reg.GetDataType("Number"), rdString);
}

TEST_F(RegistryTest, EnumerationKeepsInsertionOrderAndDeletesWork) {
  TRegistry reg(dir_);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarno\\ShellExtension\\Archive", true));
  // Deliberately not in alphabetical order, so that a sorted listing would be noticed.
  const Names items = {"Extract here", "Extract to %ad%", "Extract to...", "E-mail archive",
                       "Open with Quarno"};
  for (const auto& item : items) reg.WriteString(item, "cmd " + item);
  TStringList list;
  reg.GetValueNames(list);
  ASSERT_EQ(list.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], items[i]);

  EXPECT_TRUE(reg.DeleteValue("extract TO..."));
  // The same name a second time: nothing is left to delete, which is reported as false and not
  // raised.
  EXPECT_FALSE(reg.DeleteValue("extract to..."));
  EXPECT_FALSE(reg.ValueExists("Extract to..."));
  reg.WriteString("Extract to...", "/f");  // comes back at the end
  EXPECT_EQ(reg.ValueNames().back(), "Extract to...");

  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarno\\ShellExtension", false));
  // CreateKey does not move the open key. If it did, each name would land below the one before it,
  // and the listing further down would not show them side by side.
  for (const char* name : {"File", "Folder", "Zebra", "alpha"}) reg.CreateKey(name);
  ASSERT_TRUE(reg.OpenKey("Folder\\Deep\\Deeper", true));
  reg.WriteInteger("x", 1);
  // The open key is now Folder\Deep\Deeper, so the way back up has to start at the root.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarno\\ShellExtension", false));
  EXPECT_TRUE(reg.HasSubKeys());
  reg.GetKeyNames(list);
  // The list still held five value names. A count of 5 and not 10 shows that it is cleared before
  // being filled.
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(reg.KeyNames(), (Names{"Archive", "File", "Folder", "Zebra", "alpha"}));

  EXPECT_TRUE(reg.DeleteKey("FOLDER"));  // with everything below it
  // Deleting Folder took Deep and Deeper along, so no subkey has to be removed beforehand.
  EXPECT_FALSE(reg.KeyExists("Folder\\Deep"));
  EXPECT_FALSE(reg.DeleteKey("Folder"));
  EXPECT_FALSE(reg.DeleteKey(""));  // never the open key itself
  EXPECT_TRUE(reg.KeyExists("\\Software\\Quarno\\ShellExtension"));
  EXPECT_TRUE(reg.DeleteKey("\\Software\\Quarno\\ShellExtension\\Zebra"));
  EXPECT_EQ(reg.KeyNames(), (Names{"Archive", "File", "alpha"}));
}

TEST_F(RegistryTest, WritesThatCannotBeDoneRaiseAndLeaveTheFileAlone) {
  TRegistry reg(dir_);
  // No key is open yet, so there is nowhere to put the value; the write raises instead of using
  // the root.
  EXPECT_EQ(MessageOf([&] { reg.WriteString("Name", "v"); }), "Failed to set data for 'Name'");
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Kept", "yes");
  // Compared with the file again at the end of the test. The key Gone is made and deleted in
  // between, so the text must come back to exactly this.
  const std::string before = UserText();

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software"));
  EXPECT_EQ(reg.ReadString("Kept"), "yes");
  EXPECT_EQ(MessageOf([&] { reg.WriteInteger("Name", 1); }), "Failed to set data for 'Name'");
  // Deleting through a key opened for reading reports false, while a write through it raises.
  EXPECT_FALSE(reg.DeleteValue("Kept"));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Nowhere"));

  // The open key was deleted by someone else.
  TRegistry other(dir_);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Gone", true));
  EXPECT_TRUE(other.DeleteKey("Software\\Gone"));
  // The write must not bring the deleted key back to life. Reading through the same object is
  // milder and gives an empty text.
  EXPECT_EQ(MessageOf([&] { reg.WriteString("Name", "v"); }), "Failed to set data for 'Name'");
  EXPECT_EQ(reg.ReadString("Name"), "");

  // Key names a key line cannot hold.
  EXPECT_FALSE(reg.OpenKey("\\Bad\nName", true));
  EXPECT_EQ(MessageOf([&] { reg.CreateKey("\\Bad\x01Name"); }), "Failed to create key \\Bad\x01Name");
  EXPECT_EQ(UserText(), before);
}

TEST_F(RegistryTest, AValueWrittenAgainIsCheckedAgainstTheFileAsItIsNow) {
  TRegistry reg(dir_);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarno\\Common", true));
  reg.WriteString("Path", "/opt/quarno");
  const std::string file = dir_ + "/current_user.reg";
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  reg.WriteString("Path", "/opt/quarno");  // the same data: the file stays as it was
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Replacing a file through a temporary one normally gives it a new inode, so an unchanged inode
  // shows that the second write left the file alone.
  EXPECT_EQ(after.st_ino, before.st_ino);

  // Another process changed it since: the same write puts the data back.
  TRegistry other(dir_);
  ASSERT_TRUE(other.OpenKey("Software\\Quarno\\Common", false));
  other.WriteString("Path", "/usr/bin/quarno");
  // From this object's view the data equals what it wrote last. Comparing with its own memory
  // would skip the write and leave the other object's path in place, so the comparison must use
  // the file's present content.
  reg.WriteString("Path", "/opt/quarno");
  EXPECT_EQ(other.ReadString("Path"), "/opt/quarno");
  EXPECT_NE(UserText().find("\"Path\"=\"/opt/quarno\""), std::string::npos) << UserText();
  // A value of the same text but another type is written too.
  reg.WriteBinaryData("Path", std::string_view("/opt/quarno"));
  EXPECT_EQ(other.GetDataType("Path"), rdBinary);
}

TEST_F(RegistryTest, RootsWithoutAFileHaveNoKeys) {
  TRegistry reg(dir_);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Asking for creation does not help, as this root has no file to create the key in. OpenKey
  // returns false and CreateKey raises.
  EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Microsoft", true));
  EXPECT_FALSE(reg.KeyExists("SOFTWARE"));
  EXPECT_EQ(MessageOf([&] { reg.CreateKey("SOFTWARE"); }), "Failed to create key SOFTWARE");
  // The failed calls must not fall back to the current user's file.
  EXPECT_FALSE(fs::exists(dir_ + "/current_user.reg"));
  EXPECT_EQ(RegistryRootName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
  // A number that belongs to no root gives a placeholder text instead of an error.
  EXPECT_EQ(RegistryRootName(42), "??");
}

TEST_F(RegistryTest, SettingRootKeyClosesTheOpenKey) {
  TRegistry reg(dir_);
  ASSERT_TRUE(reg.OpenKey("A", true));
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  // A exists under the user's root alone, so finding it here would mean that the lookup still used
  // the old root.
  EXPECT_FALSE(reg.KeyExists("A"));
}

TEST_F(RegistryTest, AwkwardValueNamesAndDataRoundTripThroughTheFile) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Add to \"%zip%\"", "/a \"%zip%\""},
      {"a=b", "c=d"},
      {"with blanks ", " data with blanks "},
      {"caf\xe9", "\xff\xfe bytes"},
      {"two\nlines", "one\r\ntwo"},
  };
  {
    TRegistry reg(dir_);
    ASSERT_TRUE(reg.OpenKey("Software\\Quarno\\ShellExtension\\File", true));
    for (const auto& [name, data] : cases) reg.WriteString(name, data);
  }
  TRegistry fresh(dir_);
  ASSERT_TRUE(fresh.OpenKey("software\\quarno\\shellextension\\file", false));
  Names expected;
  for (const auto& [name, data] : cases) {
    EXPECT_EQ(fresh.ReadString(name), data) << name;
    expected.push_back(name);
  }
  // Compares the names as stored, since the lookups by name above would also accept another case;
  // it checks their order as well.
  EXPECT_EQ(fresh.ValueNames(), expected);
}

// --- registry-backed INI object ---------------------------------------------------

TEST_F(RegistryTest, RegIniFileSectionsAreSubkeysAndNumbersAreText) {
  TRegIniFile ini("Software\\Quarno", dir_);
  EXPECT_EQ(ini.FileName(), "Software\\Quarno");
  EXPECT_EQ(ini.CurrentPath(), "Software\\Quarno");
  ini.WriteString("TMainForm", "NormPos", "10,20,300,400");
  ini.WriteInteger("TMainForm", "FormVersion", 3);
  ini.WriteBool("Sort", "Ascending", true);
  ini.WriteBool("Sort", "Descending", false);

  // Looks at the same keys as plain registry data, to see how the INI object stored them: numbers
  // and flags are texts, with 1 for true and 0 for false.
  TRegistry reg(dir_);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarno\\TMainForm", false));
  EXPECT_EQ(reg.GetDataType("FormVersion"), rdString);
  EXPECT_EQ(reg.ReadString("FormVersion"), "3");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarno\\Sort", false));
  EXPECT_EQ(reg.ReadString("Ascending"), "1");
  EXPECT_EQ(reg.ReadString("Descending"), "0");
  // Written relative to the Sort key opened above, so the INI object meets a real integer it did
  // not write itself.
  reg.WriteInteger("SortCol", 2);   // an integer value is read as it is
  reg.WriteString("Word", "True");  // a text that is no number gives the default

  EXPECT_EQ(ini.ReadInteger("tmainform", "formversion", 0), 3);
  EXPECT_EQ(ini.ReadInteger("Sort", "SortCol", 0), 2);
  EXPECT_EQ(ini.ReadInteger("Sort", "Word", 7), 7);
  EXPECT_TRUE(ini.ReadBool("Sort", "Ascending", false));
  // The text True does not count as true: flags are read as numbers, so this one gives the default
  // as well.
  EXPECT_FALSE(ini.ReadBool("Sort", "Word", false));
  EXPECT_EQ(ini.ReadString("TMainForm", "NormPos", ""), "10,20,300,400");
  EXPECT_EQ(ini.ReadString("TMainForm", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("NoSection", "X", "dflt"), "dflt");
  EXPECT_FALSE(ini.KeyExists("NoSection"));  // reading made nothing
  // Reading and writing sections works on subkeys, yet afterwards the object must stand on its own
  // key again, or the next section name would be looked up in the wrong place.
  EXPECT_EQ(ini.CurrentPath(), "Software\\Quarno");  // the open key is back
}

TEST_F(RegistryTest, RegIniFileListsErasesAndDeletes) {
  TRegIniFile ini("\\Software\\Quarno", dir_);
  for (int i = 0; i < 3; ++i) ini.WriteString("History", "F" + std::to_string(i), "/a/" + std::to_string(i));
  ini.WriteString("Bookmarks", "F0", "/b");
  TStringList list;
  ini.ReadSections(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "History");
  EXPECT_EQ(list[1], "Bookmarks");
  // The same list is used again. It held two section names, so the count of 3 shows that it was
  // refilled and not added to.
  ini.ReadSection("history", list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2], "F2");
  // Unlike ReadSection, which lists the names alone, this gives name=data lines.
  ini.ReadSectionValues("History", list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "F0=/a/0");
  EXPECT_TRUE(ini.SectionExists("bookmarks"));
  EXPECT_TRUE(ini.ValueExists("History", "f1"));

  // With a section and a name, DeleteKey removes one value and not a subkey; the section itself
  // goes with EraseSection below.
  ini.DeleteKey("History", "F1");
  EXPECT_FALSE(ini.ValueExists("History", "F1"));
  ini.EraseSection("History");
  EXPECT_FALSE(ini.SectionExists("History"));
  ini.ReadSection("History", list);
  // The list held three lines before. Reading a section that no longer exists must empty it and
  // not leave the old lines behind.
  EXPECT_EQ(list.Count(), 0);
  ini.EraseSection("");  // never the key the object stands on
  EXPECT_TRUE(ini.SectionExists("Bookmarks"));
}

TEST_F(RegistryTest, RegIniFileServesAsCustomIniFile) {
  TRegIniFile reg_ini("Software\\Quarno", dir_);
  TIniFile file_ini(dir_ + "/quarno.ini");
  // Runs the same calls on the registry and on a real INI file through their common base, so both
  // must behave alike. The casts give the braced list one element type, which it needs to be
  // deduced.
  for (TCustomIniFile* ini : {static_cast<TCustomIniFile*>(&reg_ini),
                              static_cast<TCustomIniFile*>(&file_ini)}) {
    ini->WriteBool("TExtractDialog", "AddSubDir_Checked", true);
    ini->WriteInteger("TExtractDialog", "FormVersion", 1);
    EXPECT_TRUE(ini->ReadBool("textractdialog", "addsubdir_checked", false));
    EXPECT_EQ(ini->ReadString("TExtractDialog", "FormVersion", ""), "1");
    TStringList values;
    ini->ReadSectionValues("TExtractDialog", values);
    ASSERT_EQ(values.Count(), 2);
    // The flag was written first, so it heads the list, and both kinds of storage show true as 1.
    EXPECT_EQ(values[0], "AddSubDir_Checked=1");
  }
}

}  // namespace
}  // namespace quarno
