// The ACE adapter through TArkDir over unace.so and unacev2.so (which runs
// Debian's `unace`): archives built from the format's header layout list,
// test and extract; passwords are asked for; damaged and hostile archives end
// in a message with nothing written outside the target.
#include "engine/adapters/ace_adapter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/strings.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/formats/ace/ace_fixture.hpp"

namespace quarno {
namespace {

using ace_test::AceMember;
using ace_test::Archive;
using testing::EngineUnderTest;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

class AceAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("unace").empty()) GTEST_SKIP() << "unace is not installed";
    if (FindLibraryFile("unace.dll").empty() || FindLibraryFile("UnAceV2.Dll").empty()) {
      GTEST_SKIP() << "build the unace and unacev2 targets first";
    }
  }
  bool SaidInOrder(const std::string& first, const std::string& second) const {
    size_t a = t.messages.size(), b = t.messages.size();
    for (size_t i = 0; i < t.messages.size(); ++i) {
      if (a == t.messages.size() && t.messages[i].second == first) a = i;
      if (t.messages[i].second == second) b = i;
    }
    return a < b && b < t.messages.size();
  }
  ScratchFolder scratch;
  EngineUnderTest t;
  ScopedScriptedMessageBox boxes;
};

TEST_F(AceAdapter, TwoArchivesListTogether) {
  WriteFile(scratch / "a.ace", Archive({{"one.txt", "first\n"}, {"docs\\two.txt", "2"}}));
  WriteFile(scratch / "b.ace", Archive({{"src\\main.c", "int main;"}}));
  t.engine.SetArchiveName(scratch / "a.ace");
  t.engine.AddArchive(scratch / "b.ace");
  EXPECT_TRUE(t.engine.List(0, 1));
  ASSERT_EQ(t.engine.ContentCount, 3);
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"one.txt", "docs\\two.txt", "src\\main.c"}));
  EXPECT_EQ(t.engine.Contents[0].Archive, scratch / "a.ace");
  EXPECT_EQ(t.engine.Contents[2].Archive, scratch / "b.ace");
  const ContentType& one = t.engine.Contents[0];
  EXPECT_EQ(one.Size, 6);
  EXPECT_EQ(one.PackedSize, 6);
  EXPECT_EQ(one.Ratio, 0);
  EXPECT_EQ(one.CRC, IntToHex(AceCrc32(0xFFFFFFFFu, "first\n", 6), 8));
  EXPECT_FALSE(one.Encrypted);
  EXPECT_EQ(one.DateTime, FileDateToDateTime(AceMember{}.dos_time));
  EXPECT_GE(t.engine.FolderList.IndexOf("docs\\"), 0);
  EXPECT_GE(t.engine.FolderList.IndexOf("src\\"), 0);
  EXPECT_FALSE(t.Said("Operation OK"));
}

// A test over a sound archive and a damaged one fails without saying "Operation
// OK" for the sound one: that line would read as the job's verdict.
TEST_F(AceAdapter, ATestWithADamagedArchiveSaysNoOperationOk) {
  WriteFile(scratch / "good.ace", Archive({{"one.txt", "first\n"}}));
  const std::string whole = Archive({{"two.txt", std::string(4000, 'x')}});
  WriteFile(scratch / "cut.ace", whole.substr(0, whole.size() / 2));
  t.engine.SetArchiveName(scratch / "good.ace");
  t.engine.AddArchive(scratch / "cut.ace");
  t.engine.List(0, 1);
  EXPECT_FALSE(t.engine.Test());
  EXPECT_FALSE(t.Said("Operation OK"));
}

TEST_F(AceAdapter, ExtractsSelectedMembersWithAndWithoutFolders) {
  WriteFile(scratch / "a.ace", Archive({{"one.txt", "first\n"}, {"docs\\two.txt", "second\n"}}));
  t.Open(scratch / "a.ace");
  t.engine.SelectByName("docs\\two.txt", scratch / "a.ace");
  t.engine.SetExtractTo(scratch / "out");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(scratch / "out/docs/two.txt"), "second\n");
  EXPECT_FALSE(FileExists(scratch / "out/one.txt"));
  EXPECT_TRUE(SaidInOrder("Extracting docs\\two.txt", "OK"));

  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "flat");
  t.engine.SetExtractUsepath(false);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(scratch / "flat/one.txt"), "first\n");
  EXPECT_EQ(ReadFile(scratch / "flat/two.txt"), "second\n");
}

TEST_F(AceAdapter, TestReportsTheResultAndCrcErrors) {
  WriteFile(scratch / "good.ace", Archive({{"one.txt", "first\n"}}));
  AceMember bad{"bad.txt", "data"};
  bad.crc = 0xDEADBEEFu;
  WriteFile(scratch / "bad.ace", Archive({bad}));
  t.Open(scratch / "good.ace");
  EXPECT_TRUE(t.engine.Test());
  EXPECT_TRUE(t.Said("OK"));

  t.messages.clear();
  t.Open(scratch / "bad.ace");
  EXPECT_FALSE(t.engine.Test());
  EXPECT_TRUE(t.Said("CRC error"));
  ASSERT_FALSE(boxes.Questions().empty());
  EXPECT_EQ(boxes.Questions().back().text, "CRC-check error");

  // A member whose check fails is not put in place.
  t.messages.clear();
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_TRUE(t.Said("CRC error"));
  EXPECT_FALSE(FileExists(scratch / "out/bad.txt"));
}

TEST_F(AceAdapter, EncryptedMembersAskThroughThePasswordEvent) {
  WriteFile(scratch / "e.ace", Archive({{"a.txt", "aaa", kAceFlagPassword},
                                        {"b.txt", "bbb", kAceFlagPassword}}));
  std::vector<std::string> asked;
  t.engine.OnCPassword = [&](TObject*, const std::string&, const std::string& file,
                             std::string& password) {
    asked.push_back(file);
    password = "secret";
  };
  t.Open(scratch / "e.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_EQ(asked, (std::vector<std::string>{"a.txt", "b.txt"}));
  for (const auto& question : boxes.Questions()) {
    EXPECT_EQ(question.text.find("cqkwdzcnomnm"), std::string::npos);
  }
  EXPECT_FALSE(FileExists(scratch / "out/a.txt"));
  EXPECT_TRUE(t.Said("other error"));
}

TEST_F(AceAdapter, SecondVersionArchivesListButSayTheMethodIsMissing) {
  WriteFile(scratch / "v2.ace", Archive({{"one.txt", "1", 0, kAceMethodBlocked}}, 20));
  t.Open(scratch / "v2.ace");
  ASSERT_EQ(t.Names(), std::vector<std::string>{"one.txt"});
  EXPECT_FALSE(t.engine.Test());
  ASSERT_FALSE(boxes.Questions().empty());
  EXPECT_EQ(boxes.Questions().back().text, "compression method not known to this Dll version");
  t.Open(scratch / "v2.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_FALSE(FileExists(scratch / "out/one.txt"));
}

TEST_F(AceAdapter, HostileNamesAreRefusedAndNothingLeavesTheTarget) {
  ForceDirectories(scratch / "a/b");
  WriteFile(scratch / "evil.ace", Archive({{"..\\..\\evil.txt", "bad"}, {"ok.txt", "ok"}}));
  t.Open(scratch / "evil.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "a/b");
  t.engine.SetExtractUsepath(true);
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_FALSE(FileExists(scratch / "evil.txt"));
  EXPECT_FALSE(FileExists(scratch / "a/evil.txt"));
  ASSERT_FALSE(boxes.Questions().empty());
  EXPECT_EQ(boxes.Questions()[0].text,
            "..\\..\\evil.txt would be written outside the target folder");
}

TEST_F(AceAdapter, AnExistingFileIsKeptWhenTheAnswerIsNo) {
  WriteFile(scratch / "a.ace", Archive({{"one.txt", "new"}}));
  WriteFile(scratch / "out/one.txt", "old");
  t.engine.OnCOverwrite = [](TObject*, const std::string&, bool& overwrite, bool& all) {
    overwrite = false;
    all = false;
  };
  t.Open(scratch / "a.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_EQ(ReadFile(scratch / "out/one.txt"), "old");
  EXPECT_TRUE(t.Said("file already exists"));
}

TEST_F(AceAdapter, DamagedArchivesAndLongNamesEndInAMessage) {
  std::string bytes = Archive({{"one.txt", "11111"}, {"two.txt", "22222"}});
  WriteFile(scratch / "cut.ace", bytes.substr(0, bytes.size() - 3));
  WriteFile(scratch / "text.ace", "not an ace archive");
  t.engine.SetArchiveName(scratch / "cut.ace");
  EXPECT_FALSE(t.engine.List(0, 0));
  EXPECT_TRUE(t.Said("The archive is broken"));
  EXPECT_EQ(t.engine.ContentCount, 1);
  t.engine.SetArchiveName(scratch / "text.ace");
  EXPECT_FALSE(t.engine.List(0, 0));
  EXPECT_TRUE(t.Said("Not an ACE archive"));

  WriteFile(scratch / "a.ace", Archive({{"one.txt", "1"}}));
  t.Open(scratch / "a.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / (std::string(100, 'd') + "/" + std::string(100, 'e') + "/" +
                                   std::string(100, 'f')));
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_TRUE(t.Said("is longer than 255 characters"));

  // Names are refused, never cut: one too long to list, one too long to extract.
  const std::string listed_name = std::string(258, 'l');
  WriteFile(scratch / "long.ace", Archive({{std::string(300, 'h'), "hidden"},
                                           {listed_name, "long"},
                                           {"short.txt", "short"}}));
  t.messages.clear();
  t.Open(scratch / "long.ace");
  EXPECT_EQ(t.Names(), (std::vector<std::string>{listed_name, "short.txt"}));
  EXPECT_TRUE(t.Said("An entry's name is longer than 259 characters; it is not listed"));
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "long");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_TRUE(t.Said(listed_name + " is not extracted: its name is longer than 255 characters"));
  EXPECT_EQ(ReadFile(scratch / "long/short.txt"), "short");
  EXPECT_FALSE(FileExists(scratch / ("long/" + listed_name.substr(0, 255))));
}

TEST_F(AceAdapter, StopCancelsAtTheNextStateCallback) {
  WriteFile(scratch / "a.ace", Archive({{"one.txt", "1"}, {"two.txt", "2"}}));
  t.Open(scratch / "a.ace");
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  t.engine.OnCMessage = [&](TObject*, int, const std::string& text) {
    t.messages.emplace_back(0, text);
    if (text == "OK") t.engine.SetStop(true);
  };
  const bool ok = t.engine.Extract();
  // The stop request is process-wide: later tests must not inherit it.
  t.engine.SetStop(false);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(FileExists(scratch / "out/one.txt"));
  EXPECT_FALSE(FileExists(scratch / "out/two.txt"));
}

TEST_F(AceAdapter, WithoutTheUnaceProgramTestingFailsWithAMessage) {
  WriteFile(scratch / "a.ace", Archive({{"one.txt", "1"}}));
  t.Open(scratch / "a.ace");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (scratch / "empty").c_str(), 1);
  const bool ok = t.engine.Test();
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(SaidInOrder("Unable to initialize unace2.dll. Error code: 10", "other error"));
  EXPECT_TRUE(FileExists(scratch / "a.ace"));
}

TEST(AceAdapterCodes, OtherOperationsAreNotAvailable) {
  TArkDir engine;
  std::vector<std::string> said;
  engine.OnCMessage = [&](TObject*, int, const std::string& text) { said.push_back(text); };
  TAceAdapter adapter(engine);
  EXPECT_FALSE(adapter.Run(engine, _Add));
  EXPECT_EQ(said, std::vector<std::string>{"Function not avaliable"});
  EXPECT_EQ(TAceAdapter::ResultText(1), "our of memory");
  EXPECT_EQ(TAceAdapter::ResultText(255), "user terminate");
  EXPECT_EQ(TAceAdapter::ListErrorText(132), "Ace Compress Method not support ");
  EXPECT_EQ(TAceAdapter::ListErrorText(999), "");
}

}  // namespace
}  // namespace quarno
