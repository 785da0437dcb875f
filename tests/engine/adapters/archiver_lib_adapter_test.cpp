// The archiver-library adapter through TArkDir over the real stand-in libraries:
// archives made by the usual tools list and extract byte-exact, tarballs made here
// read back in tar and bsdtar, and damaged or hostile archives end in a message with
// nothing written outside the target.
#include "engine/adapters/archiver_lib_adapter.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "engine/adapters/member_filling.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using testing::EngineUnderTest;
using testing::ReadFile;
using testing::ReadTree;
using testing::SameTree;
using testing::RunTool;
using testing::SampleTree;
using testing::ScratchFolder;
using testing::WriteFile;
using testing::WriteTree;

// The tree with every stored name as the member list spells it.
std::vector<std::string> MemberNames(const std::map<std::string, std::string>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, content] : tree) names.push_back(MemberStoredName(name));
  std::sort(names.begin(), names.end());
  return names;
}

// The process's current folder: extraction works inside the target for a while and
// must leave it as it was.
std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

struct PeerCase {
  const char* name;
  const char* archive;
  std::function<bool(const std::string& source, const std::string& archive)> make;
};

std::vector<PeerCase> PeerCases() {
  return {
      {"tar", "t.tar",
       [](const std::string& s, const std::string& a) { return RunTool(s, "tar", {"-cf", a, "."}); }},
      {"tar+gzip", "t.tgz",
       [](const std::string& s, const std::string& a) { return RunTool(s, "tar", {"-czf", a, "."}); }},
      // Concatenated gzip members, as "cat a.gz b.gz" gives: the tarball split in
      // three, an empty member in between.
      {"tar+gzip, several members", "m.tgz",
       [](const std::string& s, const std::string& a) {
         return RunTool(s, "sh", {"-c", "tar -cf - . > ../whole.tar && head -c 1500 ../whole.tar | "
                                        "gzip -c > '" + a + "' && printf '' | gzip -c >> '" + a +
                                        "' && tail -c +1501 ../whole.tar | gzip -c >> '" + a + "'"});
       }},
      {"tar+bzip2", "t.tbz",
       [](const std::string& s, const std::string& a) { return RunTool(s, "tar", {"-cjf", a, "."}); }},
      {"bsdtar", "b.tar",
       [](const std::string& s, const std::string& a) {
         return RunTool(s, "bsdtar", {"-cf", a, "readme.txt", "empty.dat", "sub"});
       }},
      {"cpio", "c.cpio",
       [](const std::string& s, const std::string& a) {
         return RunTool(s, "sh", {"-c", "find . -type f | cpio --quiet -o -H newc > '" + a + "'"});
       }},
      {"arj", "a.arj",
       [](const std::string& s, const std::string& a) {
         return RunTool(s, "arj", {"a", "-r", "-y", a, "*"});
       }},
      {"lha", "l.lzh",
       [](const std::string& s, const std::string& a) {
         return RunTool(s, "jlha", {"a", a, "readme.txt", "empty.dat", "sub/binary.bin",
                                "sub/deeper/large.txt"});
       }},
  };
}

class PeerArchiveTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerArchiveTest, ListsExtractsAndTestsByteExact) {
  const PeerCase& peer = GetParam();
  ScratchFolder folder;
  const std::string source = folder / "source";
  const auto tree = SampleTree();
  WriteTree(source, tree);
  const std::string archive = folder / peer.archive;
  ASSERT_TRUE(peer.make(source, archive));

  EngineUnderTest t;
  t.Open(archive);
  EXPECT_EQ(Sorted(t.Names()), MemberNames(tree)) << peer.name;
  for (int i = 0; i < t.engine.ContentCount; ++i) {
    const ContentType& member = t.engine.Contents[i];
    const std::string native = MemberPathToNative(member.FullName());
    EXPECT_EQ(member.Size, static_cast<std::int64_t>(tree.at(native).size())) << native;
    EXPECT_EQ(member.Archive, archive);
    // The member's time is the file's, to the two seconds a DOS time holds.
    const TDateTime file_time = FileDateToDateTime(FileAge(source + "/" + native));
    EXPECT_NEAR(member.DateTime, file_time, 2.5 / 86400) << native;
  }
  EXPECT_GE(t.engine.FolderList.IndexOf("sub\\"), 0);

  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  t.engine.SetExtractUsepath(true);
  const std::string current = CurrentFolder();
  EXPECT_TRUE(t.engine.Extract()) << peer.name;
  EXPECT_EQ(CurrentFolder(), current);
  EXPECT_TRUE(SameTree(ReadTree(folder / "out"), tree)) << peer.name;

  t.messages.clear();
  EXPECT_TRUE(t.engine.Test());
  EXPECT_TRUE(t.SaidNothingBut("Testing archive")) << ::testing::PrintToString(t.messages);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchiveTest, ::testing::ValuesIn(PeerCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(ArchiverAdapterTest, ArAndDebianPackagesExtractTheirMembers) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"one.o", "object one"}, {"two.o", std::string(3000, 'z')}});
  ASSERT_TRUE(RunTool(folder / "src", "ar", {"rc", folder / "lib.a", "one.o", "two.o"}));
  EngineUnderTest t;
  t.Open(folder / "lib.a");
  EXPECT_EQ(Sorted(t.Names()), (std::vector<std::string>{"one.o", "two.o"}));
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "lib");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "lib"), ReadTree(folder / "src")));
  EXPECT_TRUE(t.engine.Test());

  WriteTree(folder / "pkg", {{"DEBIAN/control",
                              "Package: qtest\nVersion: 1\nArchitecture: all\n"
                              "Maintainer: t <t@example.org>\nDescription: t\n"},
                             {"usr/share/qtest/data.txt", "payload"}});
  ASSERT_TRUE(RunTool(folder.Path(), "dpkg-deb", {"--build", "--root-owner-group", "pkg", "q.deb"}));
  ForceDirectories(folder / "ar-out");
  ASSERT_TRUE(RunTool(folder / "ar-out", "ar", {"x", folder / "q.deb"}));
  EngineUnderTest deb;
  deb.Open(folder / "q.deb");
  EXPECT_EQ(deb.engine.ContentCount, 3);
  deb.engine.SelectAll();
  deb.engine.SetExtractTo(folder / "deb-out");
  EXPECT_TRUE(deb.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "deb-out"), ReadTree(folder / "ar-out")));
  deb.messages.clear();
  EXPECT_TRUE(deb.engine.Test());
  EXPECT_TRUE(deb.SaidNothingBut("Testing archive")) << ::testing::PrintToString(deb.messages);
}

TEST(ArchiverAdapterTest, RpmPayloadExtracts) {
  if (!testing::HaveProgram("rpmbuild")) GTEST_SKIP() << "rpmbuild is not installed";
  ScratchFolder folder;
  WriteFile(folder / "src/hello.txt", "hello from rpm\n");
  WriteFile(folder / "q.rpmbuild",
            "Name: qtest\nVersion: 1\nRelease: 1\nSummary: t\nLicense: MIT\nBuildArch: noarch\n"
            "%description\nt\n%install\nmkdir -p %{buildroot}/opt/q\n"
            "cp %{_sourcedir}/hello.txt %{buildroot}/opt/q/\n%files\n/opt/q/hello.txt\n");
  ASSERT_TRUE(RunTool(folder.Path(), "rpmbuild",
                  {"--define", "_topdir " + folder / "top", "--define",
                   "_sourcedir " + folder / "src", "--define", "_rpmdir " + folder / "rpms",
                   "--define", "_build_id_links none", "-bb", "q.rpmbuild"}));
  const std::string rpm = folder / "rpms/noarch/qtest-1-1.noarch.rpm";
  ASSERT_TRUE(FileExists(rpm));
  EngineUnderTest t;
  t.Open(rpm);
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"opt\\q\\hello.txt"}));
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/opt/q/hello.txt"), "hello from rpm\n");
  EXPECT_TRUE(t.engine.Test());
}

TEST(ArchiverAdapterTest, LoneCompressedFilesAreOneMember) {
  ScratchFolder folder;
  const auto tree = SampleTree();
  WriteFile(folder / "notes.txt", tree.at("sub/deeper/large.txt"));
  ASSERT_TRUE(RunTool(folder.Path(), "gzip", {"-k", "notes.txt"}));
  EngineUnderTest t;
  t.Open(folder / "notes.txt.gz");
  ASSERT_EQ(t.Names(), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(t.engine.Contents[0].Size, static_cast<std::int64_t>(tree.at("sub/deeper/large.txt").size()));
  EXPECT_GT(t.engine.Contents[0].Ratio, 50);
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/notes.txt"), tree.at("sub/deeper/large.txt"));
}

TEST(ArchiverAdapterTest, CompressFilesAndTarballs) {
  if (!testing::HaveProgram("compress")) GTEST_SKIP() << "compress is not installed";
  ScratchFolder folder;
  WriteTree(folder / "src", {{"a.txt", std::string(4000, 'a')}, {"b.txt", "bee"}});
  ASSERT_TRUE(RunTool(folder / "src", "sh", {"-c", "compress -c a.txt > ../a.txt.Z && "
                                                    "tar -cf - a.txt b.txt | compress -c > ../t.taz"}));
  EngineUnderTest lone;
  lone.Open(folder / "a.txt.Z");
  EXPECT_EQ(lone.Names(), (std::vector<std::string>{"a.txt"}));
  EngineUnderTest tarball;
  tarball.Open(folder / "t.taz");
  EXPECT_EQ(Sorted(tarball.Names()), (std::vector<std::string>{"a.txt", "b.txt"}));
  tarball.engine.SelectAll();
  tarball.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(tarball.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "out"), ReadTree(folder / "src")));
}

TEST(ArchiverAdapterTest, NamesBeyondAsciiKeepTheirBytes) {
  ScratchFolder folder;
  const std::map<std::string, std::string> tree = {{"caf\xC3\xA9/na\xC3\xAFve.txt", "utf-8 name"},
                                                   {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "cjk"}};
  WriteTree(folder / "src", tree);
  for (const char* maker : {"tar", "bsdtar"}) {
    const std::string archive = folder / (std::string(maker) + ".tar");
    ASSERT_TRUE(RunTool(folder / "src", maker, {"-cf", archive, "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC.txt"}));
    EngineUnderTest t;
    t.Open(archive);
    EXPECT_EQ(Sorted(t.Names()), (std::vector<std::string>{"caf\xC3\xA9\\na\xC3\xAFve.txt",
                                                          "\xE6\x97\xA5\xE6\x9C\xAC.txt"}))
        << maker;
    t.engine.SelectAll();
    t.engine.SetExtractTo(folder / (std::string("out-") + maker));
    t.engine.SetExtractUsepath(true);
    EXPECT_TRUE(t.engine.Extract());
    EXPECT_TRUE(SameTree(ReadTree(folder / (std::string("out-") + maker)), tree)) << maker;
  }
  // And a tarball made here keeps them for tar.
  EngineUnderTest t;
  t.engine.NewArchive(folder / "ours.tar");
  t.engine.SetAddUsePath(true);
  t.engine.SetAddSubDir(true);
  t.engine.AddFiles().Add(folder / "src/*");
  EXPECT_TRUE(t.engine.Add());
  ForceDirectories(folder / "by-tar");
  ASSERT_TRUE(RunTool(folder / "by-tar", "tar", {"-xf", folder / "ours.tar"}));
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-tar"), tree));
}

TEST(ArchiverAdapterTest, ExtractingWithoutFoldersAndSelectedMembersOnly) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"d/one.txt", "1"}, {"d/e/two.txt", "2"}, {"three.txt", "3"}});
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-czf", folder / "x.tgz", "d", "three.txt"}));
  EngineUnderTest t;
  t.Open(folder / "x.tgz");
  t.engine.SelectByName("d\\e\\two.txt", folder / "x.tgz");
  t.engine.SelectByName("d\\one.txt", folder / "x.tgz");
  t.engine.SetExtractTo(folder / "flat");
  t.engine.SetExtractUsepath(false);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "flat"), {{"one.txt", "1"}, {"two.txt", "2"}}));

  // Every member of a list narrowed to one folder is that folder, not the archive.
  t.engine.FilterByMask("d\\*", true);
  ASSERT_EQ(t.engine.ContentCount, 1);
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "folder");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "folder"), {{"d/one.txt", "1"}}));
}

TEST(ArchiverAdapterTest, SelfExtractorWithoutItsStubSaysSo) {
  ScratchFolder folder;
  WriteFile(folder / "src/a.txt", "a");
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-cf", folder / "s.tar", "a.txt"}));
  EngineUnderTest t;
  t.engine.SetArchiveName(folder / "s.tar");
  // The engine's own command converts to zip first; the dispatcher's code reaches us.
  t.engine.RangeStart = 0;
  t.engine.RangeEnd = 0;
  EXPECT_FALSE(t.engine.Process(_Sfx));
  EXPECT_TRUE(t.Said("tar/tgz kmtarsef.exe Exception"));
  EXPECT_TRUE(FileExists(folder / "s.tar"));
}

TEST(ArchiverAdapterTest, RarAndRar5StoredMembersAndEncryptedOnes) {
  ScratchFolder folder;
  WriteFile(folder / "a.rar",
            testing::BuildStoredRar({{"docs\\readme.txt", "rar content"}, {"top.bin", "xyz"}}));
  EngineUnderTest t;
  t.Open(folder / "a.rar");
  EXPECT_EQ(Sorted(t.Names()), (std::vector<std::string>{"docs\\readme.txt", "top.bin"}));
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/docs/readme.txt"), "rar content");
  EXPECT_TRUE(t.engine.Test());

  WriteFile(folder / "five.rar",
            testing::BuildStoredRar5({{"docs/five.txt", "rar5 content"}, {"top5.bin", "abc"}}));
  EngineUnderTest five;
  five.Open(folder / "five.rar");
  EXPECT_EQ(Sorted(five.Names()), (std::vector<std::string>{"docs\\five.txt", "top5.bin"}));
  five.engine.SelectAll();
  five.engine.SetExtractTo(folder / "out5");
  five.engine.SetExtractUsepath(true);
  EXPECT_TRUE(five.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out5/docs/five.txt"), "rar5 content");
  EXPECT_TRUE(five.engine.Test());

  WriteFile(folder / "locked.rar", testing::BuildStoredRar({{"secret.txt", "hidden"}}, true));
  EngineUnderTest locked;
  locked.Open(folder / "locked.rar");
  locked.engine.SelectAll();
  locked.engine.SetExtractTo(folder / "locked");
  EXPECT_FALSE(locked.engine.Extract());
  EXPECT_TRUE(locked.Said("Wrong password"));
  EXPECT_FALSE(FileExists(folder / "locked/secret.txt"));
  EXPECT_FALSE(locked.engine.Test());
}

// ---- writing tarballs ---------------------------------------------------------------

// Selects the named members of `archive`, deletes them (every question answered
// "yes to all"), checks that the delete succeeded and lists the archive again.
void DeleteMembersAndList(EngineUnderTest& t, const std::string& archive,
                          const std::vector<std::string>& names) {
  for (const std::string& name : names) t.engine.SelectByName(name, archive);
  ScopedScriptedMessageBox boxes;
  boxes.Answer(mrYesToAll);
  EXPECT_TRUE(t.engine.Delete());
  t.engine.List(0, 0);
}

class TarWriteTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TarWriteTest, AddAddMoreDeleteAndPeersReadIt) {
  ScratchFolder folder;
  const auto tree = SampleTree();
  WriteTree(folder / "src", tree);
  const std::string archive = folder / (std::string("made") + GetParam());
  EngineUnderTest t;
  t.engine.NewArchive(archive);
  t.engine.SetAddUsePath(true);
  t.engine.SetAddSubDir(true);
  t.engine.AddFiles().Add(folder / "src/*");
  EXPECT_TRUE(t.engine.Add()) << (t.messages.empty() ? "" : t.messages.back().second);
  EXPECT_TRUE(t.engine.Test());

  // tar and bsdtar read it back byte for byte.
  ForceDirectories(folder / "by-tar");
  ASSERT_TRUE(RunTool(folder / "by-tar", "tar", {"-xf", archive}));
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-tar"), tree));
  ForceDirectories(folder / "by-bsdtar");
  ASSERT_TRUE(RunTool(folder / "by-bsdtar", "bsdtar", {"-xf", archive}));
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-bsdtar"), tree));

  // Adding to it keeps what was there; a file of the same name replaces its member.
  WriteFile(folder / "more/extra.txt", "extra");
  WriteFile(folder / "more/readme.txt", "new readme");
  t.engine.SetAddUsePath(false);
  t.engine.AddFiles().Add(folder / "more/*");
  EXPECT_TRUE(t.engine.Add());
  t.engine.List(0, 0);
  EXPECT_EQ(Sorted(t.Names()),
            (std::vector<std::string>{"empty.dat", "extra.txt", "readme.txt", "sub\\binary.bin",
                                      "sub\\deeper\\large.txt"}));

  // Deleting.
  DeleteMembersAndList(t, archive, {"sub\\binary.bin", "extra.txt"});
  EXPECT_EQ(Sorted(t.Names()),
            (std::vector<std::string>{"empty.dat", "readme.txt", "sub\\deeper\\large.txt"}));
  ForceDirectories(folder / "after");
  ASSERT_TRUE(RunTool(folder / "after", "tar", {"-xf", archive}));
  EXPECT_EQ(ReadFile(folder / "after/readme.txt"), "new readme");
  EXPECT_EQ(ReadFile(folder / "after/sub/deeper/large.txt"), tree.at("sub/deeper/large.txt"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TarWriteTest, ::testing::Values(".tar", ".tgz", ".tbz"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(ArchiverAdapterTest, AddingToAFileThatIsNoTarballLeavesIt) {
  ScratchFolder folder;
  WriteFile(folder / "keep.tar", "this is not a tarball at all");
  WriteFile(folder / "f.txt", "f");
  EngineUnderTest t;
  t.engine.SetArchiveName(folder / "keep.tar");
  t.engine.AddFiles().Add(folder / "f.txt");
  EXPECT_FALSE(t.engine.Add());
  EXPECT_TRUE(t.Said("Not an archive"));
  EXPECT_EQ(ReadFile(folder / "keep.tar"), "this is not a tarball at all");
}

// A tarball rewritten to add a file is read whole first: one whose gzip CRC fails
// (past the tarball's end, where the tar reader does not look) is not copied into a
// new one, and stays as it was.
TEST(ArchiverAdapterTest, AddingToATarballWhoseGzipCrcFailsLeavesIt) {
  ScratchFolder folder;
  WriteFile(folder / "src/a.txt", "alpha");
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-czf", folder / "made.tgz", "a.txt"}));
  std::string bytes = ReadFile(folder / "made.tgz");
  bytes[bytes.size() - 8] ^= 0x20;
  WriteFile(folder / "damaged.tgz", bytes);
  WriteFile(folder / "f.txt", "f");
  EngineUnderTest t;
  t.engine.SetArchiveName(folder / "damaged.tgz");
  t.engine.AddFiles().Add(folder / "f.txt");
  EXPECT_FALSE(t.engine.Add());
  EXPECT_FALSE(t.Said("Operation OK"));
  EXPECT_TRUE(t.Said("CRC"));
  EXPECT_EQ(ReadFile(folder / "damaged.tgz"), bytes);
}

// ---- faults mended ------------------------------------------------------------------

// Packing a cabinet through the library family: the cabinet library here does not
// pack, and the add says so instead of reporting success.
TEST(ArchiverAdapterTest, ACabinetAddThatFailsIsNotASuccess) {
  ScratchFolder folder;
  WriteFile(folder / "f.txt", "f");
  EngineUnderTest t;
  t.engine.NewArchive(folder / "n.cab");
  t.engine.AddFiles().Add(folder / "f.txt");
  TArchiverLibAdapter adapter;
  t.engine.RangeStart = t.engine.RangeEnd = 0;
  EXPECT_FALSE(adapter.Run(t.engine, _Add));
  EXPECT_TRUE(t.Said("Wrong command name"));
  EXPECT_FALSE(FileExists(folder / "n.cab"));
}

TEST(ArchiverAdapterTest, TestTellsTheTruthBothWays) {
  ScratchFolder folder;
  WriteTree(folder / "src", SampleTree());
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-czf", folder / "good.tgz", "."}));
  const std::string good = ReadFile(folder / "good.tgz");
  WriteFile(folder / "cut.tgz", good.substr(0, good.size() / 2));
  EngineUnderTest t;
  t.engine.SetArchiveName(folder / "good.tgz");
  EXPECT_TRUE(t.engine.Test());
  EXPECT_TRUE(t.SaidNothingBut("Testing archive")) << ::testing::PrintToString(t.messages);
  t.messages.clear();
  t.engine.SetArchiveName(folder / "cut.tgz");
  EXPECT_FALSE(t.engine.Test());
  EXPECT_FALSE(t.Said("Operation OK"));
  // The member cut short is named (with the archive) where the library can tell it.
  EXPECT_TRUE(t.Said("cut.tgz")) << ::testing::PrintToString(t.messages);
}

TEST(ArchiverAdapterTest, AFailedExtractionKeepsTheOldFile) {
  ScratchFolder folder;
  const std::string big = testing::NoiseBytes(200000, 7);
  WriteFile(folder / "src/big.bin", big);
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-czf", folder / "a.tgz", "big.bin"}));
  const std::string whole = ReadFile(folder / "a.tgz");
  WriteFile(folder / "cut.tgz", whole.substr(0, whole.size() * 2 / 3));
  WriteFile(folder / "out/big.bin", "precious old content");

  EngineUnderTest t;
  t.Open(folder / "cut.tgz");
  ASSERT_EQ(t.Names(), (std::vector<std::string>{"big.bin"}));
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  t.engine.SetExtractOverwrite(true);
  const std::string current = CurrentFolder();
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_EQ(CurrentFolder(), current);
  EXPECT_EQ(ReadFile(folder / "out/big.bin"), "precious old content");
  EXPECT_EQ(ReadTree(folder / "out").size(), 1u);  // no half-written leftovers

  // The sound archive replaces it.
  t.Open(folder / "a.tgz");
  t.engine.SelectAll();
  t.engine.SetExtractOverwrite(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/big.bin"), big);
}

TEST(ArchiverAdapterTest, AnsweringNoKeepsThatFileAndExtractsTheOthers) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"a.txt", "new a"}, {"b.txt", "new b"}});
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-cf", folder / "x.tar", "a.txt", "b.txt"}));
  WriteFile(folder / "out/a.txt", "old a");
  EngineUnderTest t;
  t.engine.OnCOverwrite = [](TObject*, const std::string& name, bool& overwrite, bool&) {
    overwrite = ExtractFileName(name) != "a.txt";
  };
  t.Open(folder / "x.tar");
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/a.txt"), "old a");
  EXPECT_EQ(ReadFile(folder / "out/b.txt"), "new b");
}

// Opens `archive`, extracts every member with its folders into `target` (over
// what is there when `overwrite`) and checks that the extraction fails on a name
// it refuses.
void ExtractAllRefusingAName(EngineUnderTest& t, const std::string& archive,
                             const std::string& target, bool overwrite = false) {
  t.Open(archive);
  t.engine.SelectAll();
  t.engine.SetExtractTo(target);
  t.engine.SetExtractUsepath(true);
  if (overwrite) t.engine.SetExtractOverwrite(true);
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_TRUE(t.Said("Not valid filename"));
}

TEST(ArchiverAdapterTest, NamesThatTryToLeaveTheTargetAreRefused) {
  ScratchFolder folder;
  WriteFile(folder / "evil.tar",
            testing::BuildTar({{"../escaped.txt", "out!", '0', ""},
                               {"/abs-escaped.txt", "abs", '0', ""},
                               {"link", "", '2', "../../"},
                               {"link/through.txt", "via link", '0', ""},
                               {"-rf", "dash", '0', ""},
                               {"good.txt", "fine", '0', ""}}));
  ForceDirectories(folder / "deep/target");
  EngineUnderTest t;
  ExtractAllRefusingAName(t, folder / "evil.tar", folder / "deep/target");
  EXPECT_EQ(ReadFile(folder / "deep/target/good.txt"), "fine");
  EXPECT_EQ(ReadFile(folder / "deep/target/-rf"), "dash");
  // Only what stays inside was written.
  EXPECT_FALSE(FileExists(folder / "deep/escaped.txt"));
  EXPECT_FALSE(FileExists(folder / "escaped.txt"));
  EXPECT_FALSE(FileExists("/abs-escaped.txt"));
  EXPECT_FALSE(FileExists(folder / "through.txt"));
  for (const auto& [name, content] : ReadTree(folder.Path())) {
    EXPECT_TRUE(name.rfind("deep/target/", 0) == 0 || name == "evil.tar") << name;
  }
}

TEST(ArchiverAdapterTest, LinksAlreadyInTheTargetAreNotFollowed) {
  ScratchFolder folder;
  const std::string target = folder / "target";
  ForceDirectories(target);
  ForceDirectories(folder / "outside");
  WriteFile(folder / "outside-file.txt", "keep me");
  ASSERT_EQ(symlink((folder / "outside").c_str(), (target + "/outlink").c_str()), 0);
  ASSERT_EQ(symlink((folder / "outside-file.txt").c_str(), (target + "/victim.txt").c_str()), 0);
  WriteFile(folder / "l.tar", testing::BuildTar({{"ok/c.txt", "c", '0', ""},
                                                 {"outlink/a.txt", "a", '0', ""},
                                                 {"outlink/b.txt", "b", '0', ""},
                                                 {"victim.txt", "new victim", '0', ""},
                                                 {"ok/d.txt", "d", '0', ""}}));
  EngineUnderTest t;
  ExtractAllRefusingAName(t, folder / "l.tar", target, true);
  EXPECT_TRUE(ReadTree(folder / "outside").empty());
  EXPECT_EQ(ReadFile(folder / "outside-file.txt"), "keep me");
  // The link at the member's own place is replaced, not written through.
  EXPECT_EQ(ReadFile(target + "/victim.txt"), "new victim");
  EXPECT_EQ(ReadFile(target + "/ok/c.txt"), "c");
  EXPECT_EQ(ReadFile(target + "/ok/d.txt"), "d");
}

// A link the archive itself makes may point inside the target, yet nothing is written
// through it: the member behind it is refused, the others land.
TEST(ArchiverAdapterTest, NothingIsWrittenThroughALinkTheArchiveMade) {
  ScratchFolder folder;
  WriteFile(folder / "l.tar", testing::BuildTar({{"ok/", "", '5', ""},
                                                 {"link", "", '2', "ok"},
                                                 {"link/through.txt", "via link", '0', ""},
                                                 {"ok/plain.txt", "plain", '0', ""}}));
  EngineUnderTest t;
  ExtractAllRefusingAName(t, folder / "l.tar", folder / "target");
  EXPECT_FALSE(FileExists(folder / "target/ok/through.txt"));
  EXPECT_EQ(ReadFile(folder / "target/ok/plain.txt"), "plain");
}

// Names that would read as switches, quotes or a response file, through the whole
// road: added to a tarball, listed, read back by tar, extracted and deleted.
TEST(ArchiverAdapterTest, NamesWithDashesQuotesAndAtSignsTravelSafely) {
  ScratchFolder folder;
  const std::map<std::string, std::string> tree = {
      {"-rf", "dash"}, {"say \"hi\".txt", "quoted"}, {"@list", "at"}, {"plain.txt", "plain"}};
  WriteTree(folder / "src", tree);
  const std::string archive = folder / "odd.tgz";
  EngineUnderTest t;
  t.engine.NewArchive(archive);
  t.engine.AddFiles().Add(folder / "src/*");
  EXPECT_TRUE(t.engine.Add()) << (t.messages.empty() ? "" : t.messages.back().second);
  t.engine.List(0, 0);
  EXPECT_EQ(Sorted(t.Names()), Sorted({"-rf", "say \"hi\".txt", "@list", "plain.txt"}));
  ForceDirectories(folder / "by-tar");
  ASSERT_TRUE(RunTool(folder / "by-tar", "tar", {"-xzf", archive}));
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-tar"), tree));

  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "out"), tree));

  DeleteMembersAndList(t, archive, {"-rf", "say \"hi\".txt"});
  EXPECT_EQ(Sorted(t.Names()), Sorted({"@list", "plain.txt"}));
}

// "?" and "*" are legal in names here: a member so named is taken by its name, not
// as a mask over its neighbours.
TEST(ArchiverAdapterTest, MembersNamedLikeMasksAreTakenByName) {
  ScratchFolder folder;
  const std::string archive = folder / "m.tar";
  WriteFile(archive, testing::BuildTar({{"a?.txt", "question", '0', ""},
                                        {"ab.txt", "ab", '0', ""},
                                        {"a*", "star", '0', ""}}));
  EngineUnderTest t;
  t.Open(archive);
  auto select_only = [&t](const std::string& name) {
    for (int i = 0; i < t.engine.ContentCount; ++i) {
      t.engine.Contents[i].Selected = t.engine.Contents[i].Name == name;
    }
  };
  select_only("a?.txt");
  t.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "out"), {{"a?.txt", "question"}}));

  select_only("a*");
  ScopedScriptedMessageBox boxes;
  boxes.Answer(mrYesToAll);
  EXPECT_TRUE(t.engine.Delete());
  t.engine.List(0, 0);
  EXPECT_EQ(Sorted(t.Names()), Sorted({"a?.txt", "ab.txt"}));
}

namespace {

std::uint32_t Crc32Of(const std::string& bytes, size_t at, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = at; i < at + size; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint16_t Crc16Of(const std::string& bytes, size_t at, size_t size) {
  std::uint16_t crc = 0;
  for (size_t i = at; i < at + size; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xA001 ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

unsigned Le16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// Sets the method byte of the named member of an ARJ archive and mends the header CRC.
std::string WithArjMethod(std::string arj, const std::string& member, char method) {
  const size_t name_at = arj.find(member);
  const size_t header = arj.rfind("\x60\xEA", name_at);
  const size_t basic = Le16(arj, header + 2);
  arj[header + 4 + 5] = method;
  const std::uint32_t crc = Crc32Of(arj, header + 4, basic);
  for (int i = 0; i < 4; ++i) arj[header + 4 + basic + i] = static_cast<char>(crc >> (8 * i));
  return arj;
}

// Gives the second member of a level-2 LHA archive an unknown method and mends its CRC.
std::string WithSecondLhaMethodUnknown(std::string lzh) {
  const size_t first = Le16(lzh, 0);
  const size_t packed = static_cast<unsigned char>(lzh[7]) | (Le16(lzh, 8) << 8) |
                        (static_cast<size_t>(static_cast<unsigned char>(lzh[10])) << 24);
  const size_t header = first + packed;
  const size_t size = Le16(lzh, header);
  lzh.replace(header + 2, 5, "-lh9-");
  // The header CRC sits in the common extended header (type 0) after the fixed 24 bytes.
  size_t crc_at = 0;
  for (size_t at = header + 24; Le16(lzh, at) != 0; at += Le16(lzh, at)) {
    if (lzh[at + 2] == 0) crc_at = at + 3;
  }
  lzh[crc_at] = lzh[crc_at + 1] = 0;
  const std::uint16_t crc = Crc16Of(lzh, header, size);
  lzh[crc_at] = static_cast<char>(crc & 0xFF);
  lzh[crc_at + 1] = static_cast<char>(crc >> 8);
  return lzh;
}

}  // namespace

TEST(ArchiverAdapterTest, UnknownMethodsEndInAMessageAndAFalseResult) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"first.txt", std::string(3000, 'f')}, {"second.txt", "second"}});
  ASSERT_TRUE(RunTool(folder / "src", "arj", {"a", "-y", folder / "ok.arj", "first.txt", "second.txt"}));
  WriteFile(folder / "m.arj", WithArjMethod(ReadFile(folder / "ok.arj"), "second.txt", 9));
  EngineUnderTest arj;
  arj.Open(folder / "m.arj");
  ASSERT_EQ(arj.engine.ContentCount, 2);
  arj.engine.SelectAll();
  arj.engine.SetExtractTo(folder / "arj-out");
  EXPECT_FALSE(arj.engine.Extract());
  EXPECT_TRUE(arj.Said("Method not support"));
  EXPECT_EQ(ReadFile(folder / "arj-out/first.txt"), std::string(3000, 'f'));
  EXPECT_FALSE(FileExists(folder / "arj-out/second.txt"));
  EXPECT_FALSE(arj.engine.Test());

  ASSERT_TRUE(RunTool(folder / "src", "jlha", {"a", folder / "ok.lzh", "first.txt", "second.txt"}));
  WriteFile(folder / "m.lzh", WithSecondLhaMethodUnknown(ReadFile(folder / "ok.lzh")));
  EngineUnderTest lha;
  lha.Open(folder / "m.lzh");
  lha.engine.SelectAll();
  lha.engine.SetExtractTo(folder / "lha-out");
  lha.messages.clear();
  EXPECT_FALSE(lha.engine.Extract());
  EXPECT_FALSE(lha.messages.empty());
  EXPECT_FALSE(lha.Said("Operation OK"));
  EXPECT_EQ(ReadFile(folder / "lha-out/first.txt"), std::string(3000, 'f'));
  EXPECT_FALSE(FileExists(folder / "lha-out/second.txt"));
  EXPECT_FALSE(lha.engine.Test());
}

// Archives of every kind cut short: a false result and a message, never "Operation
// OK", no half-written files and nothing outside the target.
TEST(ArchiverAdapterTest, TruncatedArchivesOfEveryKindFailCleanly) {
  ScratchFolder folder;
  WriteTree(folder / "src", SampleTree());
  const std::string src = folder / "src";
  struct Case {
    const char* archive;
    std::function<bool(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"t.tbz", [&](const std::string& a) { return RunTool(src, "tar", {"-cjf", a, "."}); }},
      {"t.tar", [&](const std::string& a) { return RunTool(src, "tar", {"-cf", a, "."}); }},
      {"c.cpio",
       [&](const std::string& a) {
         return RunTool(src, "sh", {"-c", "find . -type f | cpio --quiet -o -H newc > '" + a + "'"});
       }},
      {"l.lzh",
       [&](const std::string& a) {
         return RunTool(src, "jlha", {"a", a, "readme.txt", "sub/binary.bin", "sub/deeper/large.txt"});
       }},
      {"a.arj", [&](const std::string& a) { return RunTool(src, "arj", {"a", "-r", "-y", a, "*"}); }},
      {"r.rar",
       [&](const std::string& a) {
         WriteFile(a, testing::BuildStoredRar({{"one.txt", std::string(4000, '1')},
                                               {"two.txt", std::string(4000, '2')}}));
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string whole = folder / (std::string("whole-") + c.archive);
    ASSERT_TRUE(c.make(whole));
    const std::string bytes = ReadFile(whole);
    const std::string cut = folder / (std::string("cut-") + c.archive);
    WriteFile(cut, bytes.substr(0, bytes.size() * 3 / 5));
    EngineUnderTest t;
    t.Open(cut);
    // The listing already tells of the damage; what it found before is extracted.
    EXPECT_FALSE(t.messages.empty());
    EXPECT_FALSE(t.Said("Operation OK"));
    t.engine.SelectAll();
    const std::string target = folder / (std::string("out-") + c.archive);
    t.engine.SetExtractTo(target);
    t.engine.SetExtractUsepath(true);
    if (t.engine.ContentCount > 0) {
      t.messages.clear();
      EXPECT_FALSE(t.engine.Extract());
      EXPECT_FALSE(t.messages.empty());
      EXPECT_FALSE(t.Said("Operation OK"));
    }
    t.messages.clear();
    EXPECT_FALSE(t.engine.Test());
    EXPECT_FALSE(t.Said("Operation OK"));
  }
  for (const auto& [name, content] : ReadTree(folder.Path())) {
    EXPECT_TRUE(name.find(".quarno") == std::string::npos) << name;
    EXPECT_TRUE(name.rfind("src/", 0) == 0 || name.rfind("out-", 0) == 0 ||
                name.rfind("whole-", 0) == 0 || name.rfind("cut-", 0) == 0)
        << name;
  }
}

// A cpio header that announces a name of gigabytes is refused before it is read:
// whichever header carries it, listing ends with a message and a false result.
TEST(ArchiverAdapterTest, CpioNamesOfForgedLengthAreRefused) {
  ScratchFolder folder;
  WriteTree(folder / "src", SampleTree());
  const std::string whole = folder / "whole.cpio";
  ASSERT_TRUE(RunTool(folder / "src", "sh",
                      {"-c", "find . -type f | cpio --quiet -o -H newc > '" + whole + "'"}));
  const std::string bytes = ReadFile(whole);
  const size_t first = bytes.find("070701");
  const size_t second = bytes.find("070701", first + 1);
  ASSERT_EQ(first, 0u);
  ASSERT_NE(second, std::string::npos);
  for (const size_t header : {first, second}) {
    SCOPED_TRACE(header);
    std::string forged = bytes;
    forged.replace(header + 94, 8, "FFFFFFFF");
    const std::string path = folder / "forged.cpio";
    WriteFile(path, forged);
    EngineUnderTest t;
    t.Open(path);
    EXPECT_EQ(t.engine.ContentCount, 0);
    EXPECT_FALSE(t.messages.empty());
  }
  EngineUnderTest t;
  t.Open(whole);
  EXPECT_GT(t.engine.ContentCount, 0);
}

TEST(ArchiverAdapterTest, MemberRecordRules) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"empty.dat", ""}, {"dir/x.txt", "x"}});
  ASSERT_TRUE(RunTool(folder / "src", "arj", {"a", "-r", "-y", folder / "r.arj", "empty.dat", "dir"}));
  EngineUnderTest t;
  t.Open(folder / "r.arj");
  ASSERT_EQ(t.engine.ContentCount, 2);
  for (int i = 0; i < t.engine.ContentCount; ++i) {
    const ContentType& m = t.engine.Contents[i];
    if (m.Name == "empty.dat") {
      EXPECT_EQ(m.Ratio, 0);
      EXPECT_EQ(m.CRC, "?");
      EXPECT_EQ(m.Path, "");
    } else {
      EXPECT_EQ(m.Path, "dir\\");
      EXPECT_EQ(m.CRC, "8CDC1683");  // CRC-32 of "x"
      EXPECT_FALSE(m.Encrypted);
    }
  }
  EXPECT_EQ(LibraryRatio(250, 1000), 75);
  EXPECT_EQ(LibraryRatio(2, 3), 34);
  EXPECT_EQ(LibraryRatio(0, 1000), 0);
  EXPECT_EQ(LibraryRatio(5, 0), 0);
  EXPECT_EQ(ZipRatio(0, 0), 0);
  EXPECT_EQ(ZipRatio(25, 100), 75);
  EXPECT_EQ(ZipRatio(5, 200), 98);  // 97.5 to the even neighbour
  EXPECT_EQ(ZipRatio(15, 200), 92);  // 92.5 likewise
  EXPECT_EQ(ZipRatio(300, 200), -50);  // stored bigger than it was
  // A forged entry far bigger than its size stays a number, however wrong.
  EXPECT_EQ(ZipRatio(INT64_MAX / 2, 1), -1000000000);
}

TEST(ArchiverAdapterTest, DamagedAndForeignFilesGiveTheirTexts) {
  ScratchFolder folder;
  WriteFile(folder / "junk.tar", std::string(3000, 'j'));
  EngineUnderTest t;
  t.Open(folder / "junk.tar");
  EXPECT_TRUE(t.Said("Not an archive"));
  EXPECT_EQ(t.engine.ContentCount, 0);

  WriteTree(folder / "src", SampleTree());
  ASSERT_TRUE(RunTool(folder / "src", "arj", {"a", "-r", "-y", folder / "a.arj", "*"}));
  std::string arj = ReadFile(folder / "a.arj");
  arj[arj.size() - 40] ^= 0x55;  // inside the last member's data
  WriteFile(folder / "bad.arj", arj);
  EngineUnderTest damaged;
  damaged.Open(folder / "bad.arj");
  damaged.engine.SelectAll();
  damaged.engine.SetExtractTo(folder / "out");
  damaged.engine.SetExtractUsepath(true);
  EXPECT_FALSE(damaged.engine.Extract());
  EXPECT_FALSE(damaged.messages.empty());
  EXPECT_FALSE(damaged.engine.Test());
  for (const auto& [name, content] : ReadTree(folder.Path())) {
    EXPECT_TRUE(name.find(".quarno") == std::string::npos) << name;
  }

  // A member under a password.
  ASSERT_TRUE(RunTool(folder / "src", "arj", {"a", "-gsecret", "-y", folder / "locked.arj", "readme.txt"}));
  EngineUnderTest locked;
  locked.Open(folder / "locked.arj");
  locked.engine.SelectAll();
  locked.engine.SetExtractTo(folder / "locked");
  EXPECT_FALSE(locked.engine.Extract());
  EXPECT_TRUE(locked.Said("Wrong password"));
  EXPECT_FALSE(FileExists(folder / "locked/readme.txt"));

  // A type whose library is not built here.
  WriteFile(folder / "x.gca", "GCA0");
  EngineUnderTest missing;
  missing.Open(folder / "x.gca");
  EXPECT_TRUE(missing.Said("UnGCA UNGCA32.DLL Exception"));
}

TEST(ArchiverAdapterTest, ProgressReachesTheEngine) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"a.txt", std::string(100, 'a')}, {"b.txt", std::string(50, 'b')}});
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-cf", folder / "p.tar", "a.txt", "b.txt"}));
  EngineUnderTest t;
  std::vector<std::string> files;
  std::int64_t last_total = 0;
  t.engine.OnCProgress = [&](TObject*, const std::string& name, std::int64_t, std::int64_t total) {
    // A member may be reported more than once as its bytes are written.
    if (!name.empty() && (files.empty() || files.back() != name)) files.push_back(name);
    last_total = total;
  };
  t.Open(folder / "p.tar");
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(last_total, 150);
}

// A compressed tarball's listing reads the whole stream: the engine hears how far,
// with the gauge heading for the file's size (the members' total is not known
// yet), and a stop asked meanwhile ends the listing without telling a failure.
TEST(ArchiverAdapterTest, AListingFollowsTheFileReadAndStopsSilently) {
  ScratchFolder folder;
  WriteTree(folder / "src", {{"noise.bin", testing::NoiseBytes(std::size_t{2} << 20)}, {"last.txt", "last"}});
  ASSERT_TRUE(RunTool(folder / "src", "tar", {"-cjf", folder / "p.tbz", "noise.bin", "last.txt"}));
  const std::int64_t size = FileSize(folder / "p.tbz");
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    EngineUnderTest t;
    std::vector<std::int64_t> done;  // the gauge's bytes, report by report
    std::int64_t goal = 0;
    t.engine.OnCProgress = [&](TObject*, const std::string&, std::int64_t, std::int64_t) {
      done.push_back(Engine().byte_total);
      goal = Engine().byte_goal;
      if (stop && Engine().byte_total > 0) t.engine.SetStop(true);
    };
    t.engine.SetArchiveName(folder / "p.tbz");
    const bool listed = t.engine.List(0, 0);
    t.engine.SetStop(false);
    ASSERT_GT(done.size(), 1u);
    EXPECT_EQ(goal, size);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    if (stop) {
      EXPECT_FALSE(listed);
      EXPECT_LT(t.engine.ContentCount, 2);
      EXPECT_TRUE(t.SaidNothingBut("Listing archive")) << t.messages.front().second;
    } else {
      EXPECT_TRUE(listed);
      EXPECT_EQ(t.Names(), (std::vector<std::string>{"noise.bin", "last.txt"}));
      EXPECT_LE(done.back(), size);
    }
  }
}

TEST(ArchiverAdapterTest, FamiliesAndReturnCodeTexts) {
  EXPECT_EQ(ArchiverFamilyOf("x.BZA"), AtBga);
  EXPECT_EQ(ArchiverFamilyOf("x.arj"), AtAutoDetect);
  EXPECT_EQ(ArchiverFamilyOf("x.tbz2"), AtBZ2);
  EXPECT_EQ(ArchiverFamilyOf("x.deb"), AtTar);
  EXPECT_EQ(ArchiverReturnCodeText(0), "Operation OK");
  EXPECT_EQ(ArchiverReturnCodeText(0x801A), "Can`t Read");
  EXPECT_EQ(ArchiverReturnCodeText(0x8020), "");
  EXPECT_EQ(ArchiverReturnCodeText(0x802D), "End of file");
}

TEST(MemberFillingTest, CommonFolder) {
  TStringList files;
  files.Add("/a/x.txt");
  files.Add("/a/b/y.txt");
  EXPECT_EQ(CommonFolder(files), "/a/");
  EXPECT_EQ(RelativeToFolder("/a/b/y.txt", "/a/"), "b/y.txt");
  files.Add("/ab/z.txt");
  EXPECT_EQ(CommonFolder(files), "/");
  TStringList bare;
  bare.Add("x.txt");
  bare.Add("d/y.txt");
  EXPECT_EQ(CommonFolder(bare), "");
}

}  // namespace
}  // namespace quarno
