// The encrypted-zip handler through TArkDir with the real zip libraries: a
// ".czip" made by the zip adapter's encrypt operation is opened with its keys,
// listed, extracted and changed, and every change reaches the ".czip" on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/adapters/czip_adapter.hpp"
#include "engine/adapters/zip_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_globals.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::testing {
namespace {

const std::string kBin = QUARNO_BIN_DIR;
const CipherKeys kKeys{0x2468, 0x0B0D, 0x1357};

const std::map<std::string, std::string>& Tree() {
  static const std::map<std::string, std::string> tree = {
      {"abc.txt", "abc"},
      {"text.txt", std::string(5000, 't') + "end"},
      {"sub/note.txt", "note"},
  };
  return tree;
}

void GiveKeys(TArkDir& engine, const CipherKeys& keys) {
  engine.OnCCrytoEvent = [keys](TObject*, int& k1, int& k2, int& k3) {
    k1 = keys.start_key;
    k2 = keys.multiplier;
    k3 = keys.addend;
  };
}

// The names a ".czip" holds, read by deciphering it into a zip of its own.
std::vector<std::string> NamesInWrapper(const std::string& wrapper, const std::string& scratch) {
  DecryptFile(wrapper, scratch, kKeys.start_key, kKeys.multiplier, kKeys.addend);
  EngineUnderTest check;
  check.Open(scratch);
  std::vector<std::string> names = check.Names();
  std::sort(names.begin(), names.end());
  return names;
}

class CzipAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(kBin + "/zipdll.so") || !FileExists(kBin + "/unzdll.so"))
      GTEST_SKIP() << "the zip libraries are not built";
    Engine().overwrite_answer = kOverwriteAsk;
    WriteTree(folder_ / "src", Tree());
  }

  // vault.czip, enciphered by the zip adapter's encrypt operation from a zip
  // of the source tree, which is then removed.
  std::string MakeWrapper() {
    EngineUnderTest maker;
    const std::string zip = folder_ / "vault.zip";
    maker.engine.NewArchive(zip);
    maker.engine.SetAddSubDir(true);
    maker.engine.SetAddUsePath(true);
    maker.engine.AddFiles().Add(folder_ / "src/*");
    EXPECT_TRUE(maker.engine.Add()) << ::testing::PrintToString(maker.messages);
    maker.Open(zip);
    GiveKeys(maker.engine, kKeys);
    EXPECT_TRUE(maker.engine.Process(_Encrypt)) << ::testing::PrintToString(maker.messages);
    DeleteFile(zip);
    return folder_ / "vault.czip";
  }

  ScopedScriptedMessageBox boxes_;
  ScratchFolder folder_;
  EngineUnderTest run_;
};

TEST_F(CzipAdapterTest, OpensListsAndExtractsWithTheKeys) {
  const std::string wrapper = MakeWrapper();
  const std::string before = ReadFile(wrapper);
  GiveKeys(run_.engine, kKeys);
  run_.Open(wrapper);
  std::vector<std::string> names = run_.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "sub\\note.txt", "text.txt"}))
      << ::testing::PrintToString(run_.messages);
  // The archive list now holds the deciphered working zip.
  ASSERT_EQ(run_.engine.ArchiveCount, 1);
  EXPECT_EQ(run_.engine.ArchiveType(), _Zip);
  EXPECT_NE(run_.engine.ArchiveName(), wrapper);
  EXPECT_EQ(ExtractFileExt(run_.engine.ArchiveName()), ".zip");

  run_.engine.SetExtractTo(folder_ / "out/");
  run_.engine.SetExtractUsepath(true);
  run_.engine.SelectAll();
  EXPECT_TRUE(run_.engine.Extract()) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(ReadTree(folder_ / "out"), Tree());
  // Reading changes nothing.
  EXPECT_EQ(ReadFile(wrapper), before);
}

TEST_F(CzipAdapterTest, ChangesAreWrittenBackIntoTheWrapper) {
  const std::string wrapper = MakeWrapper();
  const std::string before = ReadFile(wrapper);
  GiveKeys(run_.engine, kKeys);
  run_.Open(wrapper);
  const std::string working = run_.engine.ArchiveName();

  WriteFile(folder_ / "later.txt", "added later");
  run_.engine.AddFiles().Add(folder_ / "later.txt");
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  EXPECT_NE(ReadFile(wrapper), before);
  EXPECT_EQ(NamesInWrapper(wrapper, folder_ / "check1.zip"),
            (std::vector<std::string>{"abc.txt", "later.txt", "sub\\note.txt", "text.txt"}));

  run_.engine.List(0, 0);
  run_.engine.SelectByName("text.txt", working);
  ScopedScriptedMessageBox boxes;  // the question's default keeps the member
  boxes.Answer(mrYes);
  EXPECT_TRUE(run_.engine.Delete()) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(NamesInWrapper(wrapper, folder_ / "check2.zip"),
            (std::vector<std::string>{"abc.txt", "later.txt", "sub\\note.txt"}));

  // The working copy is not the only one: without it the wrapper still holds
  // every change.
  DeleteFile(working);
  EngineUnderTest again;
  GiveKeys(again.engine, kKeys);
  again.Open(wrapper);
  std::vector<std::string> names = again.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "later.txt", "sub\\note.txt"}));
}

TEST_F(CzipAdapterTest, AddingToANewWrapperMakesIt) {
  const std::string wrapper = folder_ / "fresh.czip";
  GiveKeys(run_.engine, kKeys);
  run_.engine.NewArchive(wrapper);
  run_.engine.AddFiles().Add(folder_ / "src/abc.txt");
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  ASSERT_TRUE(FileExists(wrapper));
  EXPECT_EQ(NamesInWrapper(wrapper, folder_ / "check.zip"), (std::vector<std::string>{"abc.txt"}));
}

TEST_F(CzipAdapterTest, WithoutKeysNothingIsOpened) {
  const std::string wrapper = MakeWrapper();
  // Keys left in the engine from before are not used: only the owner's
  // answer counts.
  run_.engine.Key1 = kKeys.start_key;
  run_.engine.Key2 = kKeys.multiplier;
  run_.engine.Key3 = kKeys.addend;
  run_.Open(wrapper);
  EXPECT_EQ(run_.engine.ContentCount, 0);
  EXPECT_EQ(run_.engine.ArchiveName(), wrapper);
  EXPECT_TRUE(run_.Said("no keys"));
}

TEST_F(CzipAdapterTest, WrongKeysListNothingAndLeaveTheWrapperAlone) {
  const std::string wrapper = MakeWrapper();
  const std::string before = ReadFile(wrapper);
  GiveKeys(run_.engine, CipherKeys{0x1111, 0x2222, 0x3333});
  run_.Open(wrapper);
  EXPECT_EQ(run_.engine.ContentCount, 0);
  WriteFile(folder_ / "later.txt", "added later");
  run_.engine.AddFiles().Add(folder_ / "later.txt");
  EXPECT_FALSE(run_.engine.Add());
  EXPECT_EQ(ReadFile(wrapper), before);
}

}  // namespace
}  // namespace quarno::testing
