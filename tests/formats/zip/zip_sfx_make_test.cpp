// Making self-extractors and undoing them: the stub of this project run for real,
// the icon slot on a small synthetic program, and damaged programs.
#include "formats/zip/zip_sfx_make.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_sfx_stub.hpp"
#include "platform/base/registry.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing_zip::HavePeer;
using testing_zip::AppendLe16;
using testing_zip::AppendLe32;
using testing_zip::ReadFile;
using testing_zip::RunIn;
using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

const std::string kStub = std::string(QUARNO_BIN_DIR) + "/ZIPSFX.BIN";

// Maps each regular file below `root` to its bytes, keyed by its path relative to `root`. Folders
// get no entry, so an additional empty folder does not make two trees differ.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = ReadFile(e.path().string());
  return files;
}

// A program in the platform's format with one resource: a 744-byte icon image
// under type 3, name 1 (behind a named type that must be skipped).
std::string SyntheticProgram(char image_fill = 'i') {
  // 0x200 bytes of headers are followed by a resource section of 0x400. Offset 60 holds the place
  // of the PE header, 64; with no optional header the section table follows at 64 + 24 = 88.
  std::string p(0x200, '\0');
  p[0] = 'M';
  p[1] = 'Z';
  p[60] = 64;
  p.replace(64, 4, std::string("PE\0\0", 4));
  p[64 + 4] = 0x4C;
  p[64 + 5] = 0x01;
  p[64 + 6] = 1;  // one section, no optional header
  std::string section = ".rsrc";
  section.resize(8, '\0');
  AppendLe32(section, 0x400);   // virtual size
  AppendLe32(section, 0x1000);  // virtual address
  AppendLe32(section, 0x400);   // raw size
  AppendLe32(section, 0x200);   // raw offset
  section.resize(40, '\0');
  p.replace(88, 40, section);
  std::string r;
  // Appends one resource directory: a header of 16 bytes, then 8 for each entry. Named entries
  // stand first and `named` counts them. The high bit marks a name in the first value and a
  // further directory in the second; without it the second leads to a data entry.
  auto directory = [&](std::vector<std::pair<uint32_t, uint32_t>> entries, int named) {
    AppendLe32(r, 0);
    AppendLe32(r, 0);
    AppendLe16(r, 0);
    AppendLe16(r, 0);
    AppendLe16(r, named);
    AppendLe16(r, static_cast<uint32_t>(entries.size()) - named);
    for (auto [id, to] : entries) {
      AppendLe32(r, id);
      AppendLe32(r, to);
    }
  };
  directory({{0x80000100u, 0x80000030u}, {3, 0x80000030u}}, 1);  // 0x00..0x20
  // The first directory ends at 16 + 2 * 8 = 0x20, but its entries point to 0x30, so the gap has
  // to be filled.
  r.resize(0x30, '\0');
  directory({{1, 0x80000048u}}, 0);  // 0x30..0x48
  directory({{1033, 0x60u}}, 0);     // 0x48..0x60
  // The data entry holds a virtual address, which a reader must turn into a file offset: 0x1070 -
  // 0x1000 + 0x200 = 0x270.
  AppendLe32(r, 0x1000 + 0x70);  // data entry at 0x60
  AppendLe32(r, 744);
  AppendLe32(r, 0);
  AppendLe32(r, 0);
  r += std::string(744, image_fill);  // at 0x70
  r.resize(0x400, '\0');
  return p + r;
}

std::string IconFile(char fill, size_t image = 744) {
  // An icon file with one image: 6 bytes of header and an entry of 16, hence the image offset 22.
  // The usual 744 bytes are 40 of bitmap header, 64 for 16 colours, 512 of pixels (32 x 32 at 4
  // bits) and 128 of mask.
  std::string icon;
  AppendLe16(icon, 0);
  AppendLe16(icon, 1);
  AppendLe16(icon, 1);
  icon += std::string(1, 32) + std::string(1, 32) + std::string(1, 16) + std::string(1, 0);
  AppendLe16(icon, 1);
  AppendLe16(icon, 4);
  AppendLe32(icon, static_cast<uint32_t>(image));
  AppendLe32(icon, 22);
  return icon + std::string(image, fill);
}

// Gives each test its own folder and an unattended kit set to this project's stub. Message texts
// are collected in the order they come, so a failed assertion can print them.
class ZipSfxTest : public ::testing::Test {
 protected:
  ZipSfxTest() {
    kit_.Unattended = true;
    kit_.SFXPath = kStub;
    kit_.OnMessage = [this](TZipKit*, int, const std::string& text) { messages_.push_back(text); };
  }

  // A zip of a small tree: written by Info-ZIP when it is there (deflated, with a
  // folder entry), else byte by byte.
  std::string MakeZip(const std::string& name) {
    // files_ is set along with the archive, so that a test can compare an extracted tree with it.
    // The second file begins with a zero byte, which would expose data handled as a C string.
    files_ = {{"a.txt", std::string(5000, 'a')}, {"sub/b.bin", std::string("\0\1\2b", 4)},
              {"sub/deep/c.txt", "c"}};
    const std::string zip = dir_ / name;
    if (HavePeer("zip")) {
      ScratchFolder src;
      for (const auto& [n, d] : files_) WriteFile(src / n, d);
      // Run inside the source folder on ".", so that the stored names are relative like the keys
      // of files_.
      EXPECT_TRUE(RunIn(src.Bare(), "zip -r -q '" + zip + "' ."));
    } else {
      TestArchive a;
      for (const auto& [n, d] : files_) a.entries.push_back(testing_zip::File(n, d));
      WriteFile(zip, a.Build());
    }
    return zip;
  }

  // Declared before kit_ and therefore destroyed after it, so the folder outlives the kit that
  // works in it.
  ScratchFolder dir_;
  TZipKit kit_;
  std::vector<std::string> messages_;
  std::map<std::string, std::string> files_;
};

TEST_F(ZipSfxTest, MadeProgramExtractsByteExactPassesUnzipAndUndoesToTheSameZip) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  const std::string zip = MakeZip("tree.zip");
  const std::string original = ReadFile(zip);
  kit_.SetZipFileName(zip);
  kit_.SFXCaption = "Tree";
  kit_.SFXDefaultDir = "unpacked";
  kit_.SFXMessage = "Hello";
  kit_.SFXCommandLine = "touch ran-here";
  kit_.SFXOptions.set(SFXAutoRun).set(SFXNoSuccessMsg);
  kit_.SFXOverWriteMode = OvrNever;
  ASSERT_EQ(kit_.MakeSfx(), 0) << ::testing::PrintToString(messages_);

  const std::string exe = dir_ / "tree.exe";
  // The zip turns into the program, so the old file is gone. The new one is stub, settings block
  // and zip in a row, and its size is the sum of the three.
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_EQ(kit_.ZipFileName(), exe);
  const int64_t stub_size = static_cast<int64_t>(fs::file_size(kStub));
  EXPECT_EQ(kit_.SfxOffset(), stub_size + 44);  // block of 12 + 31, rounded up to 44
  EXPECT_EQ(fs::file_size(exe), original.size() + kit_.SfxOffset());
  // Three files are counted, even when Info-ZIP has added entries for the folders sub and
  // sub/deep.
  EXPECT_EQ(kit_.GetCount(), 3);
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(dir_.Bare(), "unzip -t tree.exe"));
  }

  // Auto-run: no questions, the default folder, the command line in it.
  ScratchFolder run;
  // The program runs alone in an empty folder, so the files can come from nowhere else. It is
  // started directly, so MakeSfx has to leave it executable.
  fs::copy_file(exe, run / "tree.exe");
  ASSERT_TRUE(RunIn(run.Bare(), "./tree.exe </dev/null"));
  EXPECT_TRUE(fs::exists(run / "unpacked/ran-here"));
  // The file made by the command line is not part of the archive and would make the trees differ.
  fs::remove(run / "unpacked/ran-here");
  EXPECT_EQ(Tree(run / "unpacked"), files_);

  // Undoing gives the same bytes and the settings back.
  TZipKit back;
  back.Unattended = true;
  // Emptied so that the "Tree" expected below can only come from the program's settings block.
  back.SFXCaption.clear();
  back.SetZipFileName(exe);
  ASSERT_EQ(back.SfxToZip(), 0);
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_EQ(back.ZipFileName(), zip);
  // Making the program moved the zip's offsets by the length of stub and block. Equal bytes show
  // that undoing moved them back.
  EXPECT_EQ(ReadFile(zip), original);
  EXPECT_EQ(back.SFXCaption, "Tree");
  EXPECT_EQ(back.SFXDefaultDir, "unpacked");
  EXPECT_EQ(back.SFXMessage, "Hello");
  EXPECT_EQ(back.SFXCommandLine, "touch ran-here");
  EXPECT_EQ(back.SFXOptions, SFXOpts().set(SFXAutoRun).set(SFXNoSuccessMsg).set(SFXCheckSize));
  EXPECT_EQ(back.SFXOverWriteMode, OvrNever);
  EXPECT_TRUE(back.SFXIcon.empty());  // our stub has no icon slot
}

TEST_F(ZipSfxTest, StubAsksForTheFolderAndHonoursTheOverwriteMode) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  kit_.SetZipFileName(MakeZip("ask.zip"));
  kit_.SFXDefaultDir = "default-place";
  // With the overwrite question hidden, the folder name is the one line of input the stub needs.
  kit_.SFXOptions.set(SFXHideOverWriteBox);
  kit_.SFXOverWriteMode = OvrNever;
  ASSERT_EQ(kit_.MakeSfx(), 0);
  ScratchFolder run;
  fs::copy_file(kit_.ZipFileName(), run / "ask.exe");
  WriteFile(run / "chosen/a.txt", "kept");
  ASSERT_TRUE(RunIn(run.Bare(), "printf 'chosen\\n' | ./ask.exe"));
  EXPECT_FALSE(fs::exists(run / "default-place"));
  EXPECT_EQ(ReadFile(run / "chosen/a.txt"), "kept");  // never overwritten
  EXPECT_EQ(ReadFile(run / "chosen/sub/deep/c.txt"), "c");

  // Asked file by file: "n" for the first, defaults for the rest; overwrite all.
  kit_.SetZipFileName(kit_.ZipFileName());
  ASSERT_EQ(kit_.SfxToZip(), 0);
  // reset() clears the size check too, so it is set again. It also clears SFXHideOverWriteBox, so
  // the stub asks about overwriting this time.
  kit_.SFXOptions.reset().set(SFXAskFiles).set(SFXCheckSize);
  kit_.SFXOverWriteMode = OvrAlways;
  ASSERT_EQ(kit_.MakeSfx(), 0);
  fs::copy_file(kit_.ZipFileName(), run / "ask2.exe");
  // Five answers: the folder, an empty line for the overwrite question, "n" for the first file,
  // and two empty lines that accept the other files.
  ASSERT_TRUE(RunIn(run.Bare(), "printf 'second\\n\\nn\\n\\n\\n' | ./ask2.exe"));
  auto tree = Tree(run / "second");
  // Which file comes first depends on the order in the archive, so the number of files is checked
  // and not their names.
  EXPECT_EQ(tree.size(), 2u);
}

// The stored default folder may stand for another: "><" is the temp folder,
// a registry value names one; the stub offers and uses the folder it stands
// for, and "><" in the command line is that folder too.
TEST_F(ZipSfxTest, StubExpandsTheFolderItsDefaultStandsFor) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  ScratchFolder run;
  const std::string config = run / "config";
  const char* old_config = std::getenv("QUARNO_CONFIG_HOME");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = old_config ? old_config : "";
  // The stub inherits this variable, so it looks up the registry value in the same scratch folder
  // where this test writes it.
  setenv("QUARNO_CONFIG_HOME", config.c_str(), 1);
  {
    // The inner scope ends the registry object before a stub reads the value.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Maker\\Tool", true));
    registry.WriteString("InstallDir", run / "installed");
  }
  struct Case {
    const char* default_dir;
    std::string lands_in;  // below the run's folder
    const char* says;      // on the error output, when anything
  };
  // What follows "><" is put below the temp folder, with backslashes as separators. Behind a
  // registry value, "|" begins a subfolder. A missing value leaves the run's own folder as the
  // target and puts one line on the error output.
  const Case cases[] = {
      {"><", "tmp", ""},
      {"><pkg", "tmp/pkg", ""},
      {"><\\pkg\\inner", "tmp/pkg/inner", ""},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Tool\\InstallDir", "installed", ""},
      {"HKCU\\Software\\Maker\\Tool\\InstallDir|extra", "installed/extra", ""},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Tool\\Missing|x", ".",
       "No folder is recorded under HKEY_CURRENT_USER\\Software\\Maker\\Tool\\Missing|x."},
      {"plain", "plain", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.default_dir);
    kit_.SetZipFileName(MakeZip("d" + std::to_string(n) + ".zip"));
    kit_.SFXDefaultDir = c.default_dir;
    // The bar becomes a space and the mark becomes the target folder, so this touches `ran` inside
    // the target.
    kit_.SFXCommandLine = "touch|></ran";
    kit_.SFXOptions.reset().set(SFXCheckSize);
    kit_.SFXOverWriteMode = OvrAlways;
    ASSERT_EQ(kit_.MakeSfx(), 0);
    const std::string folder = run / ("run" + std::to_string(n++));
    fs::create_directories(folder + "/tmp");
    fs::copy_file(kit_.ZipFileName(), folder + "/x.exe");
    // Every question answered with its default, as without a terminal.
    EXPECT_TRUE(RunIn(folder, "(TMPDIR='" + folder + "/tmp' ./x.exe </dev/null >out 2>err)"));
    // The registry's folder is the same for every run.
    const std::string target =
        (c.lands_in.rfind("installed", 0) == 0 ? std::string(run.Bare()) : folder) + "/" + c.lands_in;
    EXPECT_EQ(ReadFile(target + "/sub/deep/c.txt"), "c");
    EXPECT_TRUE(fs::exists(target + "/ran"));
    EXPECT_FALSE(fs::exists(folder + "/><"));
    EXPECT_EQ(ReadFile(folder + "/err"), *c.says ? std::string(c.says) + "\n" : std::string());
    // The folder offered in the question is already the expanded one; the mark itself is not
    // shown.
    EXPECT_EQ(ReadFile(folder + "/out").find("><"), std::string::npos);
    // Two cases share this folder, so it is removed to let the next one start without the files of
    // the one before.
    fs::remove_all(run / "installed");
  }
  // Later tests in this process must find the variable as it was. If it was not set, it is
  // removed, since an empty value is not the same as none.
  if (old_config) setenv("QUARNO_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("QUARNO_CONFIG_HOME");
}

TEST_F(ZipSfxTest, StubAsksForThePasswordOfEncryptedEntries) {
  if (!fs::exists(kStub) || !HavePeer("zip")) GTEST_SKIP() << "needs the stub and Info-ZIP";
  WriteFile(dir_ / "src/secret.txt", "secret text");
  ASSERT_TRUE(RunIn(dir_ / "src", "zip -q -P pw ../locked.zip secret.txt"));
  kit_.SetZipFileName(dir_ / "locked.zip");
  kit_.SFXOptions.set(SFXHideOverWriteBox);
  ASSERT_EQ(kit_.MakeSfx(), 0);
  ScratchFolder run;
  fs::copy_file(kit_.ZipFileName(), run / "locked.exe");
  // The first line is the folder and the second the password. The hidden overwrite question cannot
  // take the password as its answer.
  ASSERT_TRUE(RunIn(run.Bare(), "printf 'out\\npw\\n' | ./locked.exe"));
  EXPECT_EQ(ReadFile(run / "out/secret.txt"), "secret text");
  // A wrong password gives a failing exit status and leaves no file under the entry's name.
  EXPECT_FALSE(RunIn(run.Bare(), "printf 'wrong\\nbad\\n' | ./locked.exe"));
  EXPECT_FALSE(fs::exists(run / "wrong/secret.txt"));
}

TEST_F(ZipSfxTest, StubRefusesNamesThatLeaveTheTargetAndADamagedProgram) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  TestArchive a;
  a.entries.push_back(testing_zip::File("../escaped.txt", "bad"));
  a.entries.push_back(testing_zip::File("/abs-escaped.txt", "bad"));
  a.entries.push_back(testing_zip::File("C:\\drive-escaped.txt", "bad"));
  a.entries.push_back(testing_zip::File("good.txt", "good"));
  WriteFile(dir_ / "evil.zip", a.Build());
  kit_.SetZipFileName(dir_ / "evil.zip");
  kit_.SFXOptions.set(SFXAutoRun);
  kit_.SFXDefaultDir = "t";
  ASSERT_EQ(kit_.MakeSfx(), 0);
  ScratchFolder run;
  // The target is run/inner/t, so "../escaped.txt" would land in run/inner. Running one level down
  // keeps such a file inside the scratch folder, and both levels are looked at.
  fs::create_directories(run / "inner");
  fs::copy_file(kit_.ZipFileName(), run / "inner/evil.exe");
  // Refused names make the exit status fail but do not stop the extraction: good.txt still
  // arrives.
  EXPECT_FALSE(RunIn(run / "inner", "./evil.exe </dev/null"));  // errors reported
  EXPECT_EQ(ReadFile(run / "inner/t/good.txt"), "good");
  EXPECT_FALSE(fs::exists(run / "inner/escaped.txt"));
  EXPECT_FALSE(fs::exists(run / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/abs-escaped.txt"));
  // Absolute names and drive prefixes are refused, not put below the target.
  EXPECT_FALSE(fs::exists(run / "inner/t/abs-escaped.txt"));
  EXPECT_FALSE(fs::exists(run / "inner/t/drive-escaped.txt"));

  // Cut short: the size check (on by default) refuses it.
  std::string bytes = ReadFile(kit_.ZipFileName());
  WriteFile(run / "cut.exe", bytes.substr(0, bytes.size() - 1));
  // A file written by WriteFile is not assumed to be executable. If it could not start, the run
  // would fail without the size check having been reached.
  fs::permissions(run / "cut.exe", fs::perms::owner_all);
  EXPECT_FALSE(RunIn(run.Bare(), "./cut.exe </dev/null"));
  // The refusal comes before the target folder is created.
  EXPECT_FALSE(fs::exists(run / "t"));
}

TEST_F(ZipSfxTest, RefusalsLeaveTheZipUntouched) {
  const std::string zip = MakeZip("keep.zip");
  const std::string original = ReadFile(zip);
  struct Case {
    const char* what;
    std::function<void(TZipKit&)> setup;
    int result;
    std::string message;
  };
  // The block stores the length of a text in one byte, so 255 is the most and a caption of 256 is
  // refused. The remaining 13 characters of the 269 are the kit's default texts.
  const std::vector<Case> cases = {
      {"caption of 256", [](TZipKit& k) { k.SFXCaption = std::string(256, 'c'); }, -1,
       ZipMessageText(10801) +
           "\r\nSFXCaption + SFXDefaultDir + SFXCommandLine + SFXMessage = 269"},
      {"48 x 48 icon", [](TZipKit& k) { k.SFXIcon = IconFile('x', 2216); }, -12, ""},
      {"stub without the icon slot", [](TZipKit& k) { k.SFXIcon = IconFile('x'); }, -10, ""},
  };
  for (const Case& c : cases) {
    // A new kit for each case, so that the caption or icon of one does not reach the next.
    TZipKit kit;
    kit.Unattended = true;
    std::vector<std::string> messages;
    kit.OnMessage = [&](TZipKit*, int, const std::string& t) { messages.push_back(t); };
    // A stand-in stub that is not a program of the platform's format.
    WriteFile(dir_ / "stub.bin", "#!/bin/sh\nexit 0\n");
    kit.SFXPath = dir_ / "stub.bin";
    kit.SetZipFileName(zip);
    c.setup(kit);
    EXPECT_EQ(kit.MakeSfx(), c.result) << c.what;
    // Refusals have to come before the zip is renamed or changed, so its bytes stay and no
    // keep.exe appears.
    EXPECT_EQ(ReadFile(zip), original) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "keep.exe")) << c.what;
    if (!c.message.empty()) {
      ASSERT_FALSE(messages.empty()) << c.what;
      EXPECT_EQ(messages.back(), c.message) << c.what;
    }
  }
  if (fs::exists(kStub)) {  // this project's stub is no program with the icon slot
    TZipKit kit;
    kit.Unattended = true;
    kit.SFXPath = kStub;
    kit.SFXIcon = IconFile('x');
    kit.SetZipFileName(zip);
    EXPECT_EQ(kit.MakeSfx(), sfxNoIconSlot);
    EXPECT_EQ(ReadFile(zip), original);
  }
  TZipKit kit;
  kit.Unattended = true;
  // The bytes are those of keep.zip, so only the extension can be the reason for the refusal.
  WriteFile(dir_ / "other.jar", original);
  kit.SFXPath = dir_ / "stub.bin";
  kit.SetZipFileName(dir_ / "other.jar");
  EXPECT_LT(kit.MakeSfx(), 0);
  EXPECT_EQ(kit.LastMessage(), "Error: input file is not a zip file");
}

TEST(ZipSfxIcon, SlotOfASyntheticProgramTakesAndGivesTheIcon) {
  std::string program = SyntheticProgram();
  ASSERT_EQ(FindSfxIconSlot(program), 0x200 + 0x70);
  // Only the 744 image bytes go into the slot. ExtractSfxIcon therefore has to put the 22 bytes of
  // icon header in front again to give back an equal file.
  EXPECT_EQ(PlaceSfxIcon(program, IconFile('N')), 0);
  EXPECT_EQ(program.substr(0x270, 744), std::string(744, 'N'));
  std::string icon;
  ASSERT_TRUE(ExtractSfxIcon(program, icon));
  EXPECT_EQ(icon, IconFile('N'));
  EXPECT_EQ(PlaceSfxIcon(program, IconFile('N', 2216)), sfxIconNotSingle);

  // Damaged programs: every offset is checked, none is trusted.
  for (size_t cut : {0x40ul, 0x60ul, 0x80ul, 0x210ul, 0x265ul, 0x300ul}) {
    // The cuts end the program before the PE header, inside the section header, right behind it,
    // between the first directory's header and its entries, inside the data entry, and inside the
    // image, which runs from 0x270 to 0x558.
    std::string shortened = SyntheticProgram().substr(0, cut);
    EXPECT_EQ(FindSfxIconSlot(shortened), -1) << cut;
  }
  std::string wrong = SyntheticProgram();
  // 744 is 0x2E8; with 0x10 as its low byte the size becomes 0x210, or 528.
  wrong[0x200 + 0x60 + 4] = 0x10;  // image size no longer 744
  EXPECT_EQ(FindSfxIconSlot(wrong), -1);
  wrong = SyntheticProgram();
  // This is the top byte of the raw offset, which turns 0x200 into 0x7F000200.
  wrong[88 + 20 + 3] = 0x7F;  // raw offset far past the end
  EXPECT_EQ(FindSfxIconSlot(wrong), -1);
  EXPECT_EQ(FindSfxIconSlot(std::string("#!/bin/sh\n") + std::string(100, '\0')), -1);
}

TEST_F(ZipSfxTest, IconGoesIntoAProgramStubAndComesBack) {
  WriteFile(dir_ / "pe.bin", SyntheticProgram());
  kit_.SFXPath = dir_ / "pe.bin";
  kit_.SFXIcon = IconFile('Q');
  const std::string original = ReadFile(MakeZip("icon.zip"));
  kit_.SetZipFileName(dir_ / "icon.zip");
  ASSERT_EQ(kit_.MakeSfx(), 0);
  const std::string exe = ReadFile(dir_ / "icon.exe");
  // The stub stands first in the program, so the slot keeps its offset of 0x270.
  EXPECT_EQ(exe.substr(0x270, 744), std::string(744, 'Q'));
  TZipKit back;
  back.Unattended = true;
  back.SetZipFileName(dir_ / "icon.exe");
  ASSERT_EQ(back.SfxToZip(), 0);
  EXPECT_EQ(back.SFXIcon, IconFile('Q'));
  EXPECT_EQ(ReadFile(dir_ / "icon.zip"), original);
}

TEST_F(ZipSfxTest, DirectoryWithAStructureWarningIsCopiedUnchanged) {
  // Bytes put in front without moving the offsets: the directory read warns.
  TestArchive a;
  a.entries.push_back(testing_zip::File("x.txt", "x"));
  a.stub = "JUNK";
  const std::string zip = a.Build();
  WriteFile(dir_ / "warn.zip", zip);
  WriteFile(dir_ / "stub.bin", "STUB");
  kit_.SFXPath = dir_ / "stub.bin";
  kit_.SetZipFileName(dir_ / "warn.zip");
  ASSERT_TRUE(kit_.StructureWarning());
  ASSERT_EQ(kit_.MakeSfx(), 0);
  const std::string exe = ReadFile(dir_ / "warn.exe");
  EXPECT_EQ(exe.substr(0, 4), "STUB");
  EXPECT_EQ(exe.substr(4, 3), "MPV");
  // The settings block takes 36 bytes here, so the zip starts at 40. It is copied byte for byte,
  // "JUNK" and offsets included, instead of having its offsets moved.
  EXPECT_EQ(exe.substr(4 + 36), zip);
}

// Programs made elsewhere: blocks marked "MPU", false "MP" matches in front of the
// real block, text lengths that run past the block.
TEST_F(ZipSfxTest, UndoingReadsOnlyBlocksThatHangTogether) {
  TestArchive a;
  a.entries.push_back(testing_zip::File("x.txt", "xyz"));
  const std::string zip = a.Build();
  struct Case {
    const char* what;
    std::string prefix;
    std::string caption;
    std::string message;
  };
  // A complete block of 12 bytes: 8 of header with the size 12 in the last two, then the caption
  // "C" and two empty texts, each behind its length byte. No fourth text follows, so the kit's
  // message stays "old".
  std::string mpu = "MPU";
  mpu += '\x01';
  mpu += std::string("\0\1", 2);
  mpu += '\x0C';
  mpu += '\0';
  mpu += std::string("\1C\0\0", 4);
  std::string lying = "MPV";
  lying += std::string("\0\0\1", 3) + "\x20\0" + "\xF0" + "abc";  // caption past the end
  std::string real = BuildSfxSettingsBlock({0, "Real", "", "", "Msg"});
  // "keep" and "old" are set on the kit beforehand and stay where no block can be used; the undo
  // succeeds all the same. In the last case the "P" of the zip follows "MP", so no complete mark
  // arises.
  const std::vector<Case> cases = {
      {"MPU keeps the message", "stub" + mpu, "C", "old"},
      {"a lying block before the real one", "stubMP" + lying + real, "Real", "Msg"},
      {"only a lying block", "stub" + lying, "keep", "old"},
      {"MP cut off at the very end", "stub" + real + "MP", "Real", "Msg"},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "p.exe", c.prefix + [&] {
      TestArchive b = a;
      b.stub = c.prefix;
      // Offsets count from the file's start, as MakeSfx writes them.
      b.entries[0].central_offset = static_cast<int64_t>(c.prefix.size());
      // The directory follows the single entry: 30 bytes of header, 5 of "x.txt" and 3 of "xyz"
      // put it 38 behind the prefix.
      b.directory_offset = static_cast<int64_t>(c.prefix.size() + 30 + 5 + 3);
      return b.Build().substr(c.prefix.size());
    }());
    TZipKit kit;
    kit.Unattended = true;
    kit.SFXCaption = "keep";
    kit.SFXMessage = "old";
    kit.SetZipFileName(dir_ / "p.exe");
    ASSERT_EQ(kit.SfxToZip(), 0) << c.what << " " << kit.LastMessage();
    EXPECT_EQ(kit.SFXCaption, c.caption) << c.what;
    EXPECT_EQ(kit.SFXMessage, c.message) << c.what;
    // `zip` was built without a prefix, so equal bytes also show that both offsets were reduced by
    // the prefix's length.
    EXPECT_EQ(ReadFile(dir_ / "p.zip"), zip) << c.what;
  }
}

TEST_F(ZipSfxTest, UndoingRefusesWhatIsNoSelfExtractorAndKeepsIt) {
  TestArchive a;
  a.entries.push_back(testing_zip::File("x.txt", "x"));
  // A zip that is merely named .exe: the name is accepted, but no stub stands in front that could
  // be taken off.
  WriteFile(dir_ / "plain.exe", a.Build());
  kit_.SetZipFileName(dir_ / "plain.exe");
  EXPECT_LT(kit_.SfxToZip(), 0);
  EXPECT_EQ(kit_.LastMessage(), "Error determining the type of SFX archive");
  EXPECT_TRUE(fs::exists(dir_ / "plain.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "plain.zip"));

  WriteFile(dir_ / "plain.zip", a.Build());
  kit_.SetZipFileName(dir_ / "plain.zip");
  // -3 covers both a name that is not an .exe and an empty name; only the message tells them
  // apart.
  EXPECT_EQ(kit_.SfxToZip(), -3);
  EXPECT_EQ(kit_.LastMessage(), "Error: input file is not an .EXE file");
  kit_.SetZipFileName("");
  EXPECT_EQ(kit_.SfxToZip(), -3);
  EXPECT_EQ(kit_.LastMessage(), "Error - no .EXE file specified");
}

}  // namespace
}  // namespace quarno
