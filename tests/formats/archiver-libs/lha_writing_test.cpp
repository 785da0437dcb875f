// The LHA library's writing commands through the component, with the command lines
// its wrapper builds: the method and store switches, folders and recursion, update
// and freshen by file times, and failures that name the file or member and leave the
// archive untouched. lhasa and jlha check what is written.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>

#include "formats/archiver-libs/archive_file.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class LhaWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("lhasa").empty() || FindProgram("jlha").empty()) {
      GTEST_SKIP() << "lhasa or jlha is not installed";
    }
    SetLibraryFolder(QUARNO_BIN_DIR);
    file_.SetFileName(archive_);
    file_.SetOutputSize(4096);
    file_.Options().C = 1;
    // The library, not the component, reads the names given: folders, missing files.
    file_.Options().PackFilter = PfArchiver;
  }
  void TearDown() override { SetLibraryFolder(""); }
  bool Peer(const std::vector<std::string>& arguments, const std::string& in = {}) {
    ProcessOptions options;
    options.working_folder = in.empty() ? folder_ : in;
    return RunProcess(arguments[0], {arguments.begin() + 1, arguments.end()}, options).Succeeded();
  }
  // name -> method of every member, in the archive's own headers.
  std::map<std::string, std::string> Methods() {
    const std::string bytes = ReadFile(archive_);
    std::vector<arclib::lha::MemberSpan> spans;
    EXPECT_EQ(arclib::lha::ScanMembers(bytes, spans), 0);
    std::map<std::string, std::string> methods;
    for (const auto& span : spans) methods[span.name] = span.method;
    // Our own listing sees the same members.
    size_t listed = 0;
    if (!file_.OpenArchive(0, 0)) {
      ArcMemberRecord record;
      for (int r = file_.FindFirst("*", record); r == 0; r = file_.FindNext(record)) ++listed;
      file_.CloseArchive();
    }
    EXPECT_EQ(listed, methods.size());
    return methods;
  }
  int Pack(const std::vector<std::string>& names) {
    FileArguments files(names.begin(), names.end());
    return file_.PackFiles(0, nullptr, folder_ + "src/", files);
  }
  // Sets a file's modification time, seconds from now.
  void Age(const std::string& path, int seconds) {
    utimbuf times;
    times.actime = times.modtime = time(nullptr) + seconds;
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }

  testing::ScratchFolder scratch_{"lhawrite"};
  std::string folder_ = scratch_.Path();
  std::string archive_ = folder_ + "p.lzh";
  TArchiveFile file_;
};

TEST_F(LhaWritingTest, MethodSwitchesAndDataThatDoesNotShrink) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + " of the text\n";
  WriteFile(folder_ + "src/text.txt", text);
  WriteFile(folder_ + "src/noise.bin", testing::NoiseBytes(30000, 9));
  WriteFile(folder_ + "src/empty.dat", "");
  const struct {
    const char* what;
    std::int8_t TArchiverOptions::*option;
    int value;
    const char* text_method;
  } cases[] = {
      {"default", nullptr, 0, "-lh5-"},
      {"store only", &TArchiverOptions::Z, 1, "-lh0-"},
      {"-o6", &TArchiverOptions::O, 6, "-lh6-"},
      {"-o7", &TArchiverOptions::O, 7, "-lh7-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFile(archive_);
    file_.Options().Z = file_.Options().O = -1;
    if (c.option) file_.Options().*c.option = static_cast<std::int8_t>(c.value);
    ASSERT_EQ(Pack({"text.txt", "noise.bin", "empty.dat"}), 0) << file_.Output();
    EXPECT_EQ(Methods(), (std::map<std::string, std::string>{
                             {"text.txt", c.text_method}, {"noise.bin", "-lh0-"},
                             {"empty.dat", "-lh0-"}}));
    // Compressed, the text takes less than a tenth of its size.
    if (std::string(c.text_method) != "-lh0-") {
      EXPECT_LT(FileSize(archive_), static_cast<std::int64_t>(30000 + text.size() / 10));
    }
    EXPECT_NE(file_.CheckArchive(2, 0), 0);
    EXPECT_TRUE(Peer({"lhasa", "t", archive_}));
    EXPECT_TRUE(Peer({"jlha", "t", archive_}));
    const std::string out = folder_ + "out-" + std::to_string(c.value) + "/";
    ForceDirectories(out);
    ASSERT_TRUE(Peer({"jlha", "xq", archive_}, out));
    EXPECT_EQ(ReadFile(out + "text.txt"), text);
    EXPECT_EQ(ReadFile(out + "noise.bin"), ReadFile(folder_ + "src/noise.bin"));
    EXPECT_EQ(ReadFile(out + "empty.dat"), "");
  }
}

// Folders named with recursion come with what they hold, empty ones included; without
// paths every file goes in under its bare name, and two of one name are refused.
TEST_F(LhaWritingTest, FoldersRecursionAndBareNames) {
  WriteFile(folder_ + "src/tree/a.txt", "a");
  WriteFile(folder_ + "src/tree/deep/b.txt", "b");
  ForceDirectories(folder_ + "src/tree/empty");
  file_.Options().R = 1;
  ASSERT_EQ(Pack({"tree"}), 0) << file_.Output();
  const auto methods = Methods();
  EXPECT_EQ(methods, (std::map<std::string, std::string>{{"tree/", "-lhd-"},
                                                         {"tree/a.txt", "-lh0-"},
                                                         {"tree/deep/", "-lhd-"},
                                                         {"tree/deep/b.txt", "-lh0-"},
                                                         {"tree/empty/", "-lhd-"}}));
  ForceDirectories(folder_ + "out");
  ASSERT_TRUE(Peer({"lhasa", "xq", archive_}, folder_ + "out"));
  EXPECT_EQ(ReadFile(folder_ + "out/tree/deep/b.txt"), "b");
  EXPECT_TRUE(DirectoryExists(folder_ + "out/tree/empty"));

  DeleteFile(archive_);
  file_.Options().R = -1;
  file_.Options().X = 0;
  WriteFile(folder_ + "src/other/a.txt", "another a");
  ASSERT_EQ(Pack({"tree/deep/b.txt", "tree/a.txt"}), 0) << file_.Output();
  EXPECT_EQ(Methods(), (std::map<std::string, std::string>{{"a.txt", "-lh0-"}, {"b.txt", "-lh0-"}}));
  const std::string before = ReadFile(archive_);
  EXPECT_EQ(Pack({"tree/a.txt", "other/a.txt", "tree/deep/b.txt"}), kArcErrorSameName);
  EXPECT_STREQ(file_.Output().c_str(), (std::to_string(kArcErrorSameName) + " other/a.txt\n").c_str());
  EXPECT_EQ(ReadFile(archive_), before);
}

// "u" replaces a member only by a newer file and adds new ones; "f" replaces only
// members already there by newer files; "-c" leaves the times out of it.
TEST_F(LhaWritingTest, UpdateAndFreshenGoByFileTimes) {
  WriteFile(folder_ + "src/old.txt", "old 1");
  WriteFile(folder_ + "src/new.txt", "new 1");
  Age(folder_ + "src/old.txt", -1000);
  Age(folder_ + "src/new.txt", -1000);
  ASSERT_EQ(Pack({"old.txt", "new.txt"}), 0);
  WriteFile(folder_ + "src/old.txt", "old 2");
  WriteFile(folder_ + "src/new.txt", "new 2");
  WriteFile(folder_ + "src/added.txt", "added");
  Age(folder_ + "src/old.txt", -5000);  // older than its member
  Age(folder_ + "src/new.txt", -10);    // newer than its member

  auto contents = [&] {
    const std::string out = folder_ + "out/";
    RemoveFolderTree(out, folder_);
    ForceDirectories(out);
    EXPECT_TRUE(Peer({"lhasa", "xq", archive_}, out));
    std::map<std::string, std::string> files;
    for (const char* name : {"old.txt", "new.txt", "added.txt"}) {
      if (FileExists(out + name)) files[name] = ReadFile(out + name);
    }
    return files;
  };
  const std::string kept = ReadFile(archive_);
  std::string output;
  FileArguments all = {std::string("old.txt"), std::string("new.txt"), std::string("added.txt")};
  file_.Options().C = -1;
  ASSERT_EQ(file_.Archiver()->UpdateArchive(0, archive_, file_.Options(), folder_ + "src/", all,
                                            false, output),
            0);
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"old.txt", "old 1"},
                                                            {"new.txt", "new 2"}}));
  WriteFile(archive_, kept);
  ASSERT_EQ(Pack({"old.txt", "new.txt", "added.txt"}), 0);
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                            {"old.txt", "old 1"}, {"new.txt", "new 2"}, {"added.txt", "added"}}));
  WriteFile(archive_, kept);
  file_.Options().C = 1;
  ASSERT_EQ(Pack({"old.txt", "new.txt"}), 0);
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"old.txt", "old 2"},
                                                            {"new.txt", "new 2"}}));
}

// A missing file, or a member to delete that is not there, fails by name and leaves
// the archive as it was, with no temp file beside it.
TEST_F(LhaWritingTest, FailuresNameTheFileAndKeepTheArchive) {
  WriteFile(folder_ + "src/a.txt", "a");
  WriteFile(folder_ + "src/dir/b.txt", "b");
  file_.Options().R = 1;
  ASSERT_EQ(Pack({"a.txt", "dir"}), 0);
  const std::string before = ReadFile(archive_);
  auto beside = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
  };

  EXPECT_EQ(Pack({"a.txt", "missing.txt"}), kArcErrorFileNotExist);
  EXPECT_STREQ(file_.Output().c_str(), (std::to_string(kArcErrorFileNotExist) + " missing.txt\n").c_str());
  EXPECT_EQ(ReadFile(archive_), before);

  EXPECT_EQ(file_.RemoveItems(0, nullptr, "", {std::string("a.txt"), std::string("gone.txt")}),
            kArcErrorFileNotExist);
  EXPECT_STREQ(file_.Output().c_str(), (std::to_string(kArcErrorFileNotExist) + " gone.txt\n").c_str());
  EXPECT_EQ(ReadFile(archive_), before);
  EXPECT_EQ(beside(), (std::vector<std::string>{"p.lzh"}));

  // A folder deleted takes what it holds; deleting the rest leaves an empty archive
  // that still lists and tests.
  ASSERT_EQ(file_.RemoveItems(0, nullptr, "", {std::string("dir")}), 0) << file_.Output();
  EXPECT_EQ(Methods(), (std::map<std::string, std::string>{{"a.txt", "-lh0-"}}));
  ASSERT_EQ(file_.RemoveItems(0, nullptr, "", {std::string("a.txt")}), 0);
  EXPECT_EQ(Methods(), (std::map<std::string, std::string>{}));
  EXPECT_NE(file_.CheckArchive(2, 0), 0);
  EXPECT_TRUE(Peer({"lhasa", "t", archive_}));
}

// An archive another tool left with two members of one name: a file of that name
// replaces the first and the second goes, so the archive holds it once.
TEST_F(LhaWritingTest, AFileReplacesEveryMemberOfItsName) {
  auto member = [](const std::string& name, const std::string& data) {
    arclib::lha::NewHeader header;
    header.name = name;
    header.method = "-lh0-";
    header.packed_size = header.original_size = static_cast<std::uint32_t>(data.size());
    header.data_crc = arclib::lha::Crc16(0, reinterpret_cast<const std::uint8_t*>(data.data()),
                                         data.size());
    header.mode = 0100644;
    const std::vector<std::uint8_t> bytes = arclib::lha::BuildLevel2Header(header);
    return std::string(bytes.begin(), bytes.end()) + data;
  };
  WriteFile(archive_, member("a.txt", "first") + member("b.txt", "bee") +
                          member("a.txt", "second") + std::string(1, '\0'));
  WriteFile(folder_ + "src/a.txt", "new");
  ASSERT_EQ(Pack({"a.txt"}), 0) << file_.Output();
  std::vector<arclib::lha::MemberSpan> spans;
  ASSERT_EQ(arclib::lha::ScanMembers(ReadFile(archive_), spans), 0);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].name, "a.txt");
  EXPECT_EQ(spans[1].name, "b.txt");
  ForceDirectories(folder_ + "out");
  ASSERT_TRUE(Peer({"lhasa", "xq", archive_}, folder_ + "out"));
  EXPECT_EQ(ReadFile(folder_ + "out/a.txt"), "new");
  EXPECT_EQ(ReadFile(folder_ + "out/b.txt"), "bee");
}

}  // namespace
}  // namespace quarno
