/*
 * Exercises a registry kept as REGEDIT4 text, one file per supported root, at three levels: the
 * in-memory key tree, the text formatter and parser, and the store that reads and updates files on
 * disk. Most tests put text into a scratch folder or let a store or TRegistry write it, then
 * compare the resulting bytes, tree or error message. Text goes through ParseRegistryText into
 * RegistryKeyNode trees and back through FormatRegistryText, and the tests expect names to match
 * in any case while order and spelling are kept. Later tests put several stores, and then two
 * processes, on the same file.
 */
#include "platform/base/registry_store.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/registry.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder, with the configuration folder one level below it. SetUp
// builds just the path, so a test that needs a file there goes through PutUserFile, and the others
// leave creating the folder to the code under test.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = dir_ + "/config";
  }
  std::string UserFile() const { return config_ + "/current_user.reg"; }
  std::string Contents(const std::string& path) const {
    std::string text;
    // EXPECT is used because an ASSERT cannot return from a function with a result. A missing file
    // marks the test as failed but lets it run on.
    EXPECT_TRUE(ReadFileIfExists(path, text)) << path;
    return text;
  }
  void PutUserFile(const std::string& text) {
    // The folder has to come first, since SetUp does not create it and the write needs a place for
    // its file.
    ForceFolders(config_);
    WriteFileAtomically(UserFile(), text);
  }

  // scratch_ must stay declared above dir_: members are initialised in declaration order, and dir_
  // takes its path from scratch_.
  testing::ScratchFolder scratch_{"regstore-"};
  std::string dir_ = scratch_.Bare();
  std::string config_;
};

// Packs a number into the four bytes a REG_DWORD value holds, lowest byte first: Dword(10) gives
// 0A 00 00 00, which the file shows as dword:0000000a. The top byte needs no mask because shifting
// 32 bits by 24 leaves just eight.
std::string Dword(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

TEST_F(RegistryStoreTest, FileIsReadableRegedit4Text) {
  RegistryStore store(config_);
  store.Update(HKEY_CURRENT_USER, [](RegistryKeyNode& root) {
    RegistryKeyNode& common = root.FindOrCreate({"Software", "Quarno", "Common"});
    common.SetValue("Path", REG_SZ, "/usr/bin/quarno");
    common.SetValue("", REG_SZ, "default");
    common.SetValue("Count", REG_DWORD, Dword(10));
    // The length is given because the data starts with a zero byte; built from the bare literal,
    // the string would be empty.
    common.SetValue("Blob", REG_BINARY, std::string("\x00\xff\x10", 3));
    root.FindOrCreate({"Software", "Quarno", "Empty"});
    return true;
  });
  // The whole text is compared, so it fixes the layout: a header for every key on the path, even
  // those without values, a blank line after each key, @ for the value with the empty name, and
  // values in the order they were set.
  EXPECT_EQ(Contents(UserFile()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Quarno]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Quarno\\Common]\n"
            "\"Path\"=\"/usr/bin/quarno\"\n"
            "@=\"default\"\n"
            "\"Count\"=dword:0000000a\n"
            "\"Blob\"=hex:00,ff,10\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Quarno\\Empty]\n"
            "\n");
  // The struct keyword is needed here, as stat is also the name of the function called below.
  struct stat st {};
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  // Masking with 0777 drops the file type bits from st_mode. The file must be readable and
  // writable by its owner alone, and the folder, which the update had to create, open to its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(config_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Where two long texts part ("" when they are the same): a diff of megabytes of
// text would not fit in any report.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // Starts the excerpt up to 40 bytes before the difference: one at byte 100 shows bytes 60 to 139
  // of both texts. If one text is the beginning of the other, the loop stops at the shorter one's
  // end, so from is never past either size and substr does not throw.
  const size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + ": got \"" + got.substr(from, 80) +
         "\", expected \"" + expected.substr(from, 80) + "\"";
}

// A store of some hundred thousand values and keys (a list kept by a program that
// never trims it) is read, looked up, changed and written in time that grows with
// its size: names that differ only at their end once made reading it take hours.
// The text comes back byte for byte, in the order it was written.
TEST_F(RegistryStoreTest, AStoreOfManyValuesAndKeysIsReadAndWrittenWhole) {
  constexpr int kValues = 200000;
  constexpr int kKeys = 50000;
  // Pads to six digits, so every name has the same length and a long common beginning. Six digits
  // and the closing zero take seven of the eight bytes, enough for the largest number used,
  // 199999.
  const auto number = [](int i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", i);
    return std::string(digits);
  };
  // Built exactly as the formatter lays it out, with headers for the parent keys and a blank line
  // after each key, because it is later compared byte for byte with formatted output.
  std::string text =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Quarno]\n\n"
      "[HKEY_CURRENT_USER\\Software\\Quarno\\Recent]\n";
  for (int i = 0; i < kValues; ++i) {
    text += "\"Recent archive number " + number(i) + "\"=\"/home/user/archives/a" + number(i) +
            ".zip\"\n";
  }
  text += "\n";
  for (int i = 0; i < kKeys; ++i) {
    text += "[HKEY_CURRENT_USER\\Software\\Quarno\\Recent\\Folder " + number(i) + "]\n@=\"" +
            number(i) + "\"\n\n";
  }
  PutUserFile(text);
  RegistryStore store(config_);
  const auto tree = store.Read(HKEY_CURRENT_USER);
  // The path is given in another case than the file's. The result points into the tree, so tree
  // has to stay alive while recent is used.
  const RegistryKeyNode* recent = tree->Find({"software", "QUARNO", "recent"});
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->values.size(), size_t(kValues));
  ASSERT_EQ(recent->subkeys.size(), size_t(kKeys));
  EXPECT_EQ(recent->values.front().name, "Recent archive number 000000");
  EXPECT_EQ(recent->values.back().name, "Recent archive number 199999");
  EXPECT_EQ(recent->subkeys.back()->name, "Folder 049999");
  const RegistryValue* found = recent->FindValue("RECENT ARCHIVE NUMBER 123456");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Recent archive number 123456");  // spelt as written
  EXPECT_EQ(found->data, "/home/user/archives/a123456.zip");
  const RegistryKeyNode* folder = recent->FindSubkey("folder 012345");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->name, "Folder 012345");
  // Formatting the parsed tree must give back the input, which proves that neither order nor
  // spelling was lost on the way in.
  EXPECT_EQ(FirstDifference(FormatRegistryText(*tree, "HKEY_CURRENT_USER"), text), "");

  // A change in another case keeps the name's spelling and its place; a new name
  // comes at the end.
  store.Update(HKEY_CURRENT_USER, [](RegistryKeyNode& root) {
    RegistryKeyNode& key = root.FindOrCreate({"Software", "Quarno", "Recent"});
    key.SetValue("recent ARCHIVE number 000001", REG_SZ, "changed");
    key.SetValue("Newest", REG_SZ, "new");
    key.SubkeyOrNew("FOLDER 000002").SetValue("", REG_SZ, "changed");
    return true;
  });
  std::string expected = text;
  // Applies to the expected text the same edits the update made to the store. The search must
  // succeed, otherwise a misspelt pattern would leave the expectation silently unchanged.
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("\"Recent archive number 000001\"=\"/home/user/archives/a000001.zip\"\n",
          "\"Recent archive number 000001\"=\"changed\"\n");
  // Number 199999 is the last value, so the line for the new name is expected right after it,
  // before the blank line that ends the key.
  replace("\"Recent archive number 199999\"=\"/home/user/archives/a199999.zip\"\n",
          "\"Recent archive number 199999\"=\"/home/user/archives/a199999.zip\"\n"
          "\"Newest\"=\"new\"\n");
  // The pattern includes the end of the header line, which ties the replaced default value to this
  // one folder.
  replace("Folder 000002]\n@=\"000002\"", "Folder 000002]\n@=\"changed\"");
  EXPECT_EQ(FirstDifference(Contents(UserFile()), expected), "");
}

// Values and keys removed from the middle of a key: those after them are still
// found by name, changed in their own place, and a name removed can be made again.
// Every settings object of a run has a store of its own: the keys of one file are
// parsed once for all of them, and a change to the file (in place, within the
// same second, of the same size) is still seen by the next read.
TEST_F(RegistryStoreTest, StoresOfOneRunShareTheKeysAndStillSeeEveryChange) {
  PutUserFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n\"v\"=\"one\"\n");
  RegistryStore first(config_);
  RegistryStore second(config_);
  const auto read = first.Read(HKEY_CURRENT_USER);
  // Equal addresses mean that both stores handed out the same parsed tree. Holding on to read
  // keeps that tree alive, so a second tree could not turn up at the same address by chance.
  EXPECT_EQ(second.Read(HKEY_CURRENT_USER).get(), read.get());

  // Rewritten in place: same inode, same size, very likely the same time stamps.
  FILE* file = std::fopen(UserFile().c_str(), "r+");
  ASSERT_NE(file, nullptr);
  const std::string text = Contents(UserFile());
  // The word starts at byte 46 and its replacement is also three letters long, so the file's size
  // stays the same and size alone cannot reveal the change.
  std::fseek(file, static_cast<long>(text.find("one")), SEEK_SET);
  std::fputs("two", file);
  // Closing flushes the buffered bytes; without it the next read could still find the old text on
  // disk.
  std::fclose(file);
  // Goes through the store that has just handed out the shared tree, so returning that tree again
  // without looking at the file's content would show up as the old data.
  const auto again = second.Read(HKEY_CURRENT_USER);
  ASSERT_NE(again->Find({"Software", "Q"}), nullptr);
  EXPECT_EQ(again->Find({"Software", "Q"})->FindValue("v")->data, "two");
}

// Works on a bare node without any file. Removing an entry moves those behind it one place
// forward, so a lookup by name must follow them to their new positions.
TEST_F(RegistryStoreTest, NamesAfterARemovedOneAreStillFound) {
  RegistryKeyNode key("Key");
  for (const char* name : {"a", "B", "c", "D"}) {
    key.SetValue(name, REG_SZ, name);
    key.SubkeyOrNew(name);
  }
  // Values and subkeys with equal names are independent: this leaves the values a, c, D, while the
  // next line leaves the subkeys B, c, D.
  EXPECT_TRUE(key.RemoveValue("b"));
  EXPECT_TRUE(key.RemoveSubkey("A"));
  EXPECT_FALSE(key.RemoveValue("B"));
  EXPECT_EQ(key.FindValue("B"), nullptr);
  ASSERT_NE(key.FindValue("d"), nullptr);
  EXPECT_EQ(key.FindValue("d")->data, "D");
  key.SetValue("C", REG_SZ, "changed");
  // The earlier B was removed with its spelling, so this makes a new value named b at the end,
  // whereas C above found the existing c and changed it in place.
  key.SetValue("b", REG_SZ, "again");
  std::vector<std::string> values;
  for (const RegistryValue& value : key.values) values.push_back(value.name + "=" + value.data);
  EXPECT_EQ(values, (std::vector<std::string>{"a=a", "c=changed", "D=D", "b=again"}));
  ASSERT_NE(key.FindSubkey("d"), nullptr);
  EXPECT_EQ(key.FindSubkey("d")->name, "D");
  // With A gone, c stands at index 1. Getting that same node back shows that no second c was made,
  // and the size check below confirms it.
  EXPECT_EQ(&key.SubkeyOrNew("c"), key.subkeys[1].get());
  EXPECT_EQ(key.FindSubkey("a"), nullptr);
  EXPECT_EQ(key.subkeys.size(), 3u);
}

TEST_F(RegistryStoreTest, AwkwardNamesAndDataSurviveFormatAndParse) {
  RegistryKeyNode root("HKEY_CLASSES_ROOT");
  // Names and data that contain the format's own marks (quotes, backslashes, equals signs,
  // brackets), control characters, bytes above 127 or nothing at all. The two strings with a zero
  // byte need their length of 8 spelt out, or they would end after three letters.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"with blanks", "a b"},
      {"say \"hi\"", "\"quoted\""},
      {"a=b", "x=y"},
      {"back\\slash", "C:\\Windows\\"},
      {"caf\xe9", "latin-1 \xe9 bytes"},
      {"line\nbreak", "tab\tcr\r del\x7f"},
      {std::string("nul\0name", 8), std::string("nul\0data", 8)},
      {"[bracket]", "]"},
      {"", "default value"},
  };
  // A closing bracket inside a key name must not be taken for the end of the header line.
  RegistryKeyNode& key = root.FindOrCreate({"*", "shellex", "Key with ] and \"", "caf\xe9"});
  for (const auto& [name, data] : values) key.SetValue(name, REG_SZ, data);
  key.SetValue("neg", REG_DWORD, Dword(0xFFFFFFFF));
  key.SetValue("nothing", REG_BINARY, "");
  // The seven bytes are the six of the text and a closing zero, which belongs to the data and has
  // to survive too.
  key.SetValue("expand", REG_EXPAND_SZ, std::string("%PATH%\0", 7));
  // A type number without a name in this test must come back unchanged along with its bytes.
  key.SetValue("odd", 0x7, "\x01\x02");

  const std::string text = FormatRegistryText(root, "HKEY_CLASSES_ROOT");
  RegistryKeyNode back;
  std::string error;
  ASSERT_TRUE(ParseRegistryText(text, "HKEY_CLASSES_ROOT", back, error)) << error << "\n" << text;
  const RegistryKeyNode* read = back.Find({"*", "SHELLEX", "key with ] and \"", "CAF\xe9"});
  ASSERT_NE(read, nullptr);
  // The nine listed pairs and the four values added singly make 13.
  ASSERT_EQ(read->values.size(), values.size() + 4);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read->values[i].name, values[i].first);
    EXPECT_EQ(read->values[i].type, REG_SZ);
    EXPECT_EQ(read->values[i].data, values[i].second);
  }
  EXPECT_EQ(read->FindValue("NEG")->data, Dword(0xFFFFFFFF));
  EXPECT_EQ(read->FindValue("nothing")->type, REG_BINARY);
  EXPECT_EQ(read->FindValue("expand")->type, REG_EXPAND_SZ);
  EXPECT_EQ(read->FindValue("expand")->data, std::string("%PATH%\0", 7));
  EXPECT_EQ(read->FindValue("odd")->type, 7u);
  // Formatting what was parsed must give the same text again, which also covers the details not
  // compared one by one above.
  EXPECT_EQ(FormatRegistryText(back, "HKEY_CLASSES_ROOT"), text);
  // Every value stays on its own line.
  EXPECT_EQ(text.find("line\nbreak"), std::string::npos);
}

TEST_F(RegistryStoreTest, HandWrittenFileWithCommentsCrLfAndContinuationsIsRead) {
  // Differs from the formatter's own output in many harmless ways: a byte order mark, CR LF line
  // ends, a comment, the root name in lower case, blanks around marks, a hex list continued after
  // a backslash, and a DWORD in capitals with fewer than eight digits.
  const std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "; written by hand\r\n"
      "[hkey_current_user\\Software\\Quarno]  \r\n"
      "  \"Blob\" = hex:01,02,\\\r\n"
      "    03 , 0A\r\n"
      "\"Small\"=DWORD:1f\r\n"
      "\"Path\"=\"c:\\program files\"\r\n";  // an unknown escape stands for itself
  RegistryKeyNode root;
  std::string error;
  ASSERT_TRUE(ParseRegistryText(text, "HKEY_CURRENT_USER", root, error)) << error;
  const RegistryKeyNode* key = root.Find({"software", "quarno"});
  ASSERT_NE(key, nullptr);
  // The lookup used lower case, but the node keeps the spelling from the header line.
  EXPECT_EQ(key->name, "Quarno");
  // Two bytes come from each of the two physical lines, joined into one value of four.
  EXPECT_EQ(key->FindValue("Blob")->data, "\x01\x02\x03\x0a");
  // The two hex digits 1f are 31, filled up with zeros to four bytes.
  EXPECT_EQ(key->FindValue("small")->data, Dword(31));
  EXPECT_EQ(key->FindValue("Path")->data, "c:\\program files");
}

TEST_F(RegistryStoreTest, DamagedTextsAreRejectedWithTheLine) {
  // Pairs a text with the line its error must name, counted from 1. Among the rejected forms are a
  // value before any key, a foreign root, an empty name in a path, numbers with nine digits or
  // none, a hex item above FF, and the minus sign notation for deleting keys and values.
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"not a registry file\n", "line 1"},
      {"REGEDIT4\n\"early\"=\"value\"\n", "line 2"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\Other]\n", "line 2"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a\n", "line 2"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\\\a]\n", "line 2"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\a]\n", "line 2"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"unterminated\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=dword:123456789\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=dword:\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=hex:1,zz\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=hex:100\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=-\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"v\" trailing\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"\n", "line 3"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\ngarbage\n", "line 3"},
  };
  for (const auto& c : cases) {
    RegistryKeyNode root;
    std::string error;
    EXPECT_FALSE(ParseRegistryText(c.text, "HKEY_CURRENT_USER", root, error)) << c.text;
    // Searching backwards from position 0 can match just at the very start, so this checks that
    // the message begins with the line number.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
    EXPECT_TRUE(root.subkeys.empty());
  }
  std::string deep = "REGEDIT4\n[HKEY_CURRENT_USER";
  // The loop includes its upper bound, so the path has one key more than kMaxRegistryKeyDepth and
  // must be refused.
  for (int i = 0; i <= kMaxRegistryKeyDepth; ++i) deep += "\\k";
  deep += "]\n";
  RegistryKeyNode root;
  std::string error;
  EXPECT_FALSE(ParseRegistryText(deep, "HKEY_CURRENT_USER", root, error));
}

TEST_F(RegistryStoreTest, DamagedFileIsReportedKeptAsideAndNeverEmptied) {
  const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Path\"=broken\n";
  PutUserFile(damaged);
  RegistryStore store(config_);
  try {
    store.Read(HKEY_CURRENT_USER);
    // Reached when Read did not throw. It records the failure and returns from the test without
    // raising an exception, so the handler below does not hide it.
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_NE(e.Message().find("damaged"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("line 3"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(UserFile() + ".damaged"), std::string::npos) << e.Message();
  }
  // The bytes now stand under the new name and the original name is free, so the next read finds
  // no file and yields an empty root instead of failing again.
  EXPECT_EQ(Contents(UserFile() + ".damaged"), damaged);
  EXPECT_FALSE(fs::exists(UserFile()));
  EXPECT_TRUE(store.Read(HKEY_CURRENT_USER)->subkeys.empty());

  // A second damaged file does not replace the first copy, and the write that met it
  // is not done.
  PutUserFile("garbage");
  // An update has to read the file before it can change it, so it meets the damage and throws. The
  // key New must not reach the disk, which the check for a missing file confirms.
  EXPECT_THROW(store.Update(HKEY_CURRENT_USER,
                            [](RegistryKeyNode& root) {
                              root.FindOrCreate({"New"});
                              return true;
                            }),
               ERegistryException);
  EXPECT_EQ(Contents(UserFile() + ".damaged"), damaged);
  // The first copy's name is taken, so the second damaged file gets a number after it.
  EXPECT_EQ(Contents(UserFile() + ".damaged.1"), "garbage");
  EXPECT_FALSE(fs::exists(UserFile()));

  // From there on the store starts afresh.
  TRegistry reg(config_);
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Path", "ok");
  // A separate object opens the key without permission to create it, so the key must come from
  // what the first one stored.
  EXPECT_EQ(TRegistry(config_).OpenKey("software", false), true);
}

// A file of zero length lacks the REGEDIT4 line but does not count as damaged, so it is neither
// reported nor moved aside.
TEST_F(RegistryStoreTest, EmptyFileIsAnEmptyRoot) {
  PutUserFile("");
  RegistryStore store(config_);
  EXPECT_TRUE(store.Read(HKEY_CURRENT_USER)->subkeys.empty());
  EXPECT_TRUE(fs::exists(UserFile()));
}

TEST_F(RegistryStoreTest, RootsHaveSeparateFilesAndOthersNone) {
  TRegistry user(config_);
  ASSERT_TRUE(user.OpenKey("Software\\Quarno", true));
  user.WriteString("Where", "user");
  TRegistry classes(config_);
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(classes.OpenKey(".zip", true));
  classes.WriteString("", "Quarno.zip");
  // The leading backslash makes the path start at the root, which here is the classes root, where
  // the user's key must not appear.
  EXPECT_FALSE(classes.KeyExists("\\Software\\Quarno"));
  EXPECT_NE(Contents(config_ + "/classes_root.reg").find("[HKEY_CLASSES_ROOT\\.zip]"),
            std::string::npos);
  EXPECT_EQ(Contents(UserFile()).find(".zip"), std::string::npos);

  RegistryStore store(config_);
  // A root without a file has an empty file name, and an update of it throws even though the
  // callback itself would succeed.
  EXPECT_EQ(store.FileOf(HKEY_LOCAL_MACHINE), "");
  EXPECT_THROW(store.Update(HKEY_LOCAL_MACHINE, [](RegistryKeyNode&) { return true; }),
               ERegistryException);
}

TEST_F(RegistryStoreTest, DefaultFolderFollowsTheEnvironment) {
  // Remembers three variables the test changes. The flag tells a variable that was unset from one
  // that was set to an empty text.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"QUARNO_CONFIG_HOME", "", false}, {"XDG_CONFIG_HOME", "", false},
               {"HOME", "", false}};
  for (auto& s : saved) {
    // The text is copied into a string because the pointer from getenv may become invalid once
    // setenv changes the environment.
    if (const char* v = getenv(s.name)) s.value = v, s.set = true;
  }
  setenv("HOME", "/home/someone", 1);
  unsetenv("QUARNO_CONFIG_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/home/someone/.config/quarno");
  // A relative path here is passed over and the folder below HOME still applies; an absolute one
  // wins over HOME and gets /quarno added.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/home/someone/.config/quarno");
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/xdg/quarno");
  // Wins over the other two variables and is taken as it is, with no folder name added.
  setenv("QUARNO_CONFIG_HOME", config_.c_str(), 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), config_);
  {
    // Built without a folder, so the file appearing in config_ shows that it took the default one.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Env", true));
  }
  EXPECT_TRUE(fs::exists(UserFile()));
  // The environment belongs to the whole process, so later tests would otherwise see these values.
  for (auto& s : saved) {
    if (s.set) setenv(s.name, s.value.c_str(), 1); else unsetenv(s.name);
  }
}

TEST_F(RegistryStoreTest, StoreSeesChangesMadeByAnotherStore) {
  TRegistry first(config_);
  TRegistry second(config_);
  ASSERT_TRUE(first.OpenKey("Software\\Quarno\\Common", true));
  ASSERT_TRUE(second.OpenKey("SOFTWARE\\QUARNO\\COMMON", false));
  // Reading before the other object writes gives it a chance to remember the old state, which the
  // read after the write must not return.
  EXPECT_EQ(second.ReadString("Path"), "");
  first.WriteString("Path", "/opt/quarno");
  EXPECT_EQ(second.ReadString("path"), "/opt/quarno");
  second.WriteString("Support", ".ZIP .CAB");
  // Both names are present, so the second object's write kept the value the first had added
  // instead of writing back an older picture of the key.
  EXPECT_EQ(first.ValueNames(), (std::vector<std::string>{"Path", "Support"}));
}

// Two processes write different values to one key at the same time; every write of
// both must be in the file at the end.
TEST_F(RegistryStoreTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kWrites = 150;
  auto writer = [&](const std::string& prefix) {
    // Created inside the function, so each process opens its own object after the fork instead of
    // sharing one.
    TRegistry reg(config_);
    if (!reg.OpenKey("Software\\Quarno\\Shared", true)) return false;
    for (int i = 0; i < kWrites; ++i) {
      reg.WriteString(prefix + std::to_string(i), prefix + " value " + std::to_string(i));
      // Runs for 0, 10 and so on up to 140, so one value is rewritten 15 times between the new
      // ones and ends at 140.
      if (i % 10 == 0) reg.WriteInteger(prefix + "Counter", i);
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = false;
    // An exception must not leave this block, or the child would carry on inside the test runner
    // as a second copy of it.
    try {
      ok = writer("Child");
    } catch (...) {
    }
    // Leaves without running exit handlers or flushing buffers copied from the parent, which would
    // repeat the test program's output. The exit code is the child's way to report its result.
    _exit(ok ? 0 : 1);
  }
  // Runs while the child is still writing, which is what makes the two compete for the file.
  EXPECT_TRUE(writer("Parent"));
  int status = 0;
  // The child must have ended before the file is checked, or its last writes could still be on
  // their way.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  TRegistry reg(config_);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Quarno\\Shared"));
  // 150 numbered values and one counter from each process make 302.
  EXPECT_EQ(reg.ValueNames().size(), 2u * kWrites + 2);
  for (const std::string prefix : {"Parent", "Child"}) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(reg.ReadString(prefix + std::to_string(i)),
                prefix + " value " + std::to_string(i));
    }
    EXPECT_EQ(reg.ReadInteger(prefix + "Counter"), 140);
  }
  // Only the file and its lock file: no temp file was left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(config_)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace quarno
