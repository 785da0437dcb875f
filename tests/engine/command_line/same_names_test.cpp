// Two files of one job with the same name in different folders: a fresh install
// keeps the folders (the options window's path boxes read as ticked), and where the
// user unticked them the second never silently replaces the first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::WriteFile;

// One kind of archive: the library it needs and how a peer makes it from the
// tree in `folder` (d1/same.txt, d2/same.txt).
struct Kind {
  const char* extension;
  const char* library;
  const char* peer;
  std::function<std::vector<std::string>(const std::string& archive)> peer_arguments;
  bool written;  // made by /a here
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {".zip", "unzdll.so", "zip",
       [](const std::string& a) { return std::vector<std::string>{"-qr", a, "d1", "d2"}; }, true},
      {".tgz", "tar32.so", "tar",
       [](const std::string& a) { return std::vector<std::string>{"czf", a, "d1", "d2"}; }, true},
      {".lzh", "unlha32.so", "jlha",
       [](const std::string& a) {
         return std::vector<std::string>{"aq", a, "d1/same.txt", "d2/same.txt"};
       },
       true},
      {".cab", "cabinet_writer.so", "gcab",
       [](const std::string& a) {
         return std::vector<std::string>{"-c", a, "d1/same.txt", "d2/same.txt"};
       },
       true},
      {".rs", nullptr, nullptr, nullptr, true},
  };
  return kinds;
}

class SameNames : public testing::ProgramTest {
 protected:
  // d1/same.txt ("one") and d2/same.txt ("two") under `folder`.
  void MakeTree(const std::string& folder) {
    WriteFile(folder + "d1/same.txt", "one");
    WriteFile(folder + "d2/same.txt", "two");
  }
  // The archive of the tree as the kind's peer makes it; "" when it cannot here.
  std::string PeerArchive(const Kind& kind, const std::string& name) {
    if (kind.peer == nullptr || (kind.library && !Built(kind.library))) return {};
    const std::string folder = sandbox_.Work() + "tree-" + name + "/";
    MakeTree(folder);
    const std::string archive = sandbox_.Work() + name + kind.extension;
    if (!Peer(kind.peer, kind.peer_arguments(archive), folder)) return {};
    return archive;
  }
  void Boxes(const char* value) {
    for (const char* box : {"ExtractUsePath_Checked", "AddSubDir_Checked", "AddUsePath_Checked"}) {
      RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", value, box);
    }
  }
  // A settings folder as a fresh install finds it: nothing stored at all.
  void ForgetSettings() { std::filesystem::remove(sandbox_.StoreFolder() + "current_user.reg"); }
  std::string Stored(const char* box) {
    return RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", box);
  }
};

// The first job on a fresh settings folder keeps the folders of what it extracts
// and of what it adds, and leaves the three boxes ticked for the options window.
TEST_F(SameNames, AFreshInstallKeepsTheFolders) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.extension);
    const std::string work = sandbox_.Work();
    const std::string archive = PeerArchive(kind, "peer");
    if (!archive.empty()) {
      ForgetSettings();
      const std::string out = work + "out" + kind.extension + "/";
      const ProcessResult result = Run({"/e", out, archive});
      EXPECT_EQ(result.exit_code, 0) << result.standard_error;
      EXPECT_EQ(ReadFile(out + "d1/same.txt"), "one");
      EXPECT_EQ(ReadFile(out + "d2/same.txt"), "two");
    }
    if (!kind.written || (kind.library && !Built(kind.library))) continue;
    // "Add to" of a folder, as the file manager's menu hands it over.
    const std::string folder = work + "folder" + kind.extension + "/";
    MakeTree(folder + "top/");
    ForgetSettings();
    const std::string made = work + "made" + kind.extension;
    ProcessResult result = Run({"/a", made, folder + "top"});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const std::string back = work + "back" + kind.extension + "/";
    result = Run({"/e", back, made});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // Stored with their folders below the one named, never the whole path.
    EXPECT_EQ(TreeUnder(back),
              (std::set<std::string>{"d1", "d1/same.txt", "d2", "d2/same.txt"}));
    EXPECT_EQ(ReadFile(back + "d1/same.txt"), "one");
    EXPECT_EQ(ReadFile(back + "d2/same.txt"), "two");
  }
  for (const char* box : {"ExtractUsePath_Checked", "AddSubDir_Checked", "AddUsePath_Checked"}) {
    EXPECT_EQ(Stored(box), "True") << box;
  }
}

// A box the user unticked stays unticked at the next start.
TEST_F(SameNames, AStoredChoiceIsKept) {
  Boxes("False");
  WriteFile(sandbox_.Work() + "a.txt", "a");
  const ProcessResult result = Run({"/a", sandbox_.Work() + "a.zip", sandbox_.Work() + "a.txt"});
  if (ZipLibrariesBuilt()) {
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  }
  for (const char* box : {"ExtractUsePath_Checked", "AddSubDir_Checked", "AddUsePath_Checked"}) {
    EXPECT_EQ(Stored(box), "False") << box;
  }
}

// With the folders left out, the second same.txt of an extraction is held back and
// named with the first, which stays as written; the job fails.
TEST_F(SameNames, FlattenedMembersNeverReplaceEachOther) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.extension);
    const std::string archive = PeerArchive(kind, "peer");
    if (archive.empty()) continue;
    Boxes("False");
    const std::string out = sandbox_.Work() + "flat" + kind.extension + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.standard_error,
                AllOf(HasSubstr("d1/same.txt"), HasSubstr("d2/same.txt"), HasSubstr("not extracted")));
    EXPECT_EQ(ReadFile(out + "same.txt"), "one");
    EXPECT_EQ(TreeUnder(out), std::set<std::string>{"same.txt"});
  }
}

// Across the archives of one /e or /c job: the second archive's same.txt does not
// replace the first's. A file that was there before the job is replaced, as the
// jobs always overwrite.
TEST_F(SameNames, ArchivesOfOneJobNeverReplaceEachOthersFiles) {
  if (!ZipLibrariesBuilt() || !Built("tar32.so") || !Have({"zip", "tar"})) {
    GTEST_SKIP() << "the zip or tar road is not here";
  }
  const std::string work = sandbox_.Work();
  WriteFile(work + "src/a/same.txt", "from zip");
  WriteFile(work + "src/b/same.txt", "from tar");
  ForceDirectories(work + "pack");
  ASSERT_TRUE(Peer("zip", {"-q", work + "pack/first.zip", "same.txt"}, work + "src/a"));
  ASSERT_TRUE(Peer("tar", {"czf", work + "pack/second.tgz", "same.txt"}, work + "src/b"));
  Boxes("False");

  WriteFile(work + "out/same.txt", "was there");
  ProcessResult result = Run({"/e", work + "out", work + "pack/first.zip", work + "pack/second.tgz"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error,
              AllOf(HasSubstr("same.txt in " + work + "pack/second.tgz"),
                    HasSubstr("same.txt in " + work + "pack/first.zip")));
  EXPECT_EQ(ReadFile(work + "out/same.txt"), "from zip");

  result = Run({"/c", work + "pack/first.zip", work + "pack/second.tgz"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("second.tgz"));
  EXPECT_EQ(ReadFile(work + "pack/same.txt"), "from zip");
}

// An add without folders stores each file by its name alone: the second same.txt
// is left out and named with the first, which is stored; the job fails. (Where
// the kind keeps both as members of their own, the extraction names the second.)
TEST_F(SameNames, AnAddWithoutFoldersKeepsTheFirstOfOneName) {
  const std::string work = sandbox_.Work();
  MakeTree(work + "files/");
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.extension);
    if (!kind.written || (kind.library && !Built(kind.library))) continue;
    Boxes("False");
    const std::string archive = work + "flat" + kind.extension;
    ProcessResult result =
        Run({"/a", archive, work + "files/d1/same.txt", work + "files/d2/same.txt"});
    if (std::string(kind.extension) == ".rs") {
      // This kind asks, and on yes keeps both as members of their own: nothing is
      // replaced in the add, and extracting them flat names the second.
      EXPECT_EQ(result.exit_code, 0) << result.standard_error;
      const std::string out = work + "check" + kind.extension + "/";
      result = Run({"/e", out, archive});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_THAT(result.standard_error, HasSubstr("is not extracted: without its folders it would replace"));
      EXPECT_EQ(ReadFile(out + "same.txt"), "one");
      continue;
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.standard_error,
                AllOf(HasSubstr(work + "files/d1/same.txt"), HasSubstr(work + "files/d2/same.txt"),
                      HasSubstr("not added")));
    const std::string out = work + "check" + kind.extension + "/";
    result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(ReadFile(out + "same.txt"), "one");
    EXPECT_EQ(TreeUnder(out), std::set<std::string>{"same.txt"});
  }
}

}  // namespace
}  // namespace quarno
