// Spanning: sets of numbered files on a fixed drive written and joined back byte for
// byte, sets made by Info-ZIP, the removable-disk prompts on a fake drive, and sets
// with a volume missing.
#include "formats/zip/zip_spanning.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::NoiseBytes;
using testing_zip::HavePeer;
using testing_zip::ReadFile;
using testing_zip::RunIn;
using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

const std::string kBin = QUARNO_BIN_DIR;

// Names without their folder, sorted because directory_iterator gives no fixed order and the tests
// compare whole lists. Subfolders are listed too, and a folder that does not exist throws.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A removable drive: disks are folders, one of them "in the drive" at a time; each
// prompt puts in the next disk of `insertions`.
class FakeRemovableDrive : public ZipVolumeLayer {
 public:
  struct Disk {
    std::string folder;
    std::string label;
    int64_t capacity;
  };
  std::vector<Disk> disks;
  int current = 0;  // -1: the drive is empty
  std::deque<int> insertions;
  int prompts = 0;

  // Swaps disks for one prompt. When `insertions` is used up the current disk stays in, as if the
  // user had pressed OK without changing it.
  void Prompted() {
    ++prompts;
    if (!insertions.empty()) {
      current = insertions.front();
      insertions.pop_front();
    }
  }
  // Answers Removable whatever the path, which sends the component down its prompting route
  // although the disks are plain folders.
  ZipDriveKind Kind(const std::string&) override { return ZipDriveKind::Removable; }
  // Fails while the drive is empty. Free space is worked out from the files now on the disk: with
  // 1,457,664 bytes of capacity and a 1,000,000-byte volume, 457,664 are free.
  bool Info(const std::string&, ZipVolumeInfo& info) override {
    if (current < 0) return false;
    const Disk& d = disks[current];
    int64_t used = 0;
    for (const auto& e : fs::directory_iterator(d.folder)) used += fs::file_size(e.path());
    info.Label = d.label;
    info.Size = d.capacity;
    info.Free = d.capacity - used;
    return true;
  }
  // The label stays with the disk, so it can be checked after a swap. Like Place, this needs a
  // disk in the drive.
  bool SetLabel(const std::string&, const std::string& label) override {
    disks[current].label = label;
    return true;
  }
  // Keeps just the file name and puts it on the current disk: with disk 1 in, a/set.zip becomes
  // disk1/set.zip. The same path leads to another file after a swap.
  std::string Place(const std::string& name) override {
    return JoinPath(disks[current].folder, ExtractFileName(name));
  }
};

// Scripted answers that also swap the fake drive's disk at every "insert" prompt.
class SwappingBoxes : public ScriptedMessageBox {
 public:
  // Keeps a reference, so the drive must outlive the boxes.
  explicit SwappingBoxes(FakeRemovableDrive& drive) : drive_(drive) {}

 protected:
  int DoMessageBox(const std::string& caption, const std::string& text,
                   unsigned flags) override {
    // The base class gives the scripted answer first, because the disk changes only on OK. The
    // swap is done before returning, so the caller finds the new disk when it looks.
    const int answer = ScriptedMessageBox::DoMessageBox(caption, text, flags);
    if (text.find("insert") != std::string::npos && answer == IDOK) drive_.Prompted();
    return answer;
  }

 private:
  FakeRemovableDrive& drive_;
};

// Starts with a component that asks nothing. Its messages are collected so that assertions can
// print them when a job fails.
class ZipSpanTest : public ::testing::Test {
 protected:
  ZipSpanTest() {
    kit_.Unattended = true;
    kit_.MinFreeVolumeSize = 1000;
    kit_.OnMessage = [this](TZipKit*, int, const std::string& t) { messages_.push_back(t); };
  }

  // Entries with data descriptors and with names equal but for case.
  std::string Source() {
    // The two noise entries are 70,000 and 150,000 bytes, each longer than a 65,536-byte volume,
    // so their data has to run across volume boundaries. With headers, directory and comment the
    // archive comes to 220,403 bytes.
    TestArchive a;
    a.entries.push_back(testing_zip::File("first.bin", NoiseBytes(70000, 1)));
    a.entries.push_back(testing_zip::File("a.txt", "lower"));
    a.entries.push_back(testing_zip::File("A.TXT", "UPPER"));
    a.entries.push_back(testing_zip::File("third.bin", NoiseBytes(150000, 2)));
    a.comment = "set comment";
    return a.Build();
  }

  ScratchFolder dir_;
  TZipKit kit_;
  std::vector<std::string> messages_;
};

TEST_F(ZipSpanTest, FixedDriveSetIsJoinedBackByteExact) {
  const std::string source = Source();
  WriteFile(dir_ / "src.zip", source);
  fs::create_directories(dir_ / "set");
  kit_.MaxVolumeSize = 65536;
  ScopedScriptedMessageBox boxes;
  ASSERT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "set/set.zip"), 0)
      << ::testing::PrintToString(messages_);
  EXPECT_TRUE(boxes.Questions().empty());  // numbered files: no prompts, no labels
  const std::vector<std::string> volumes = FilesIn(dir_ / "set");
  // Three volumes hold at most 196,608 bytes, less than the 220,403 of the source, so a fourth is
  // needed.
  ASSERT_EQ(volumes, (std::vector<std::string>{"set001.zip", "set002.zip", "set003.zip",
                                               "set004.zip"}));
  EXPECT_EQ(kit_.LastSpanVolume(), dir_ / "set/set004.zip");
  // The spanning signature opens the first volume. It is not part of the source, so the byte-exact
  // join below also shows that ReadSpan leaves it out.
  EXPECT_EQ(ReadFile(dir_ / "set/set001.zip").substr(0, 4), "PK\x07\x08");
  for (const std::string& v : volumes) EXPECT_LE(fs::file_size(dir_ / ("set/" + v)), 65536u);

  // Every local header stands whole on the volume its central header names.
  TZipKit reader;
  reader.Unattended = true;
  reader.SetZipFileName(dir_ / "set/set004.zip");
  ASSERT_TRUE(reader.IsSpanned());
  ASSERT_EQ(reader.GetCount(), 4);
  for (const ZipDirEntry& e : reader.DirEntries()) {
    // DiskNumberStart counts from 0, as ZipSpanVolumeName does, so 0 leads to set001.zip.
    const std::string volume = ReadFile(ZipSpanVolumeName(dir_ / "set/set.zip", e.DiskNumberStart));
    // A local header is 30 fixed bytes followed by the name. This must hold before the substr
    // calls below, which would throw or come up short on a header cut off by the volume's end.
    ASSERT_LE(e.LocalHeaderOffset + 30 + e.NameLength, volume.size()) << e.FileName;
    EXPECT_EQ(volume.substr(e.LocalHeaderOffset, 4), "PK\x03\x04") << e.FileName;
    EXPECT_EQ(volume.substr(e.LocalHeaderOffset + 30, e.NameLength), e.FileName);
  }

  // Asked for a .bin, ReadSpan changes the extension to .zip and passes the real name back through
  // its argument.
  std::string joined = dir_ / "joined.bin";
  ASSERT_EQ(kit_.ReadSpan(dir_ / "set/set004.zip", joined), 0) << ::testing::PrintToString(messages_);
  EXPECT_EQ(joined, dir_ / "joined.zip");
  EXPECT_EQ(ReadFile(joined), source);
  // Given no name, ReadSpan chooses one and hands it back. The test removes that file itself, as
  // it need not lie in the scratch folder.
  std::string temp;
  ASSERT_EQ(kit_.ReadSpan(dir_ / "set/set004.zip", temp), 0);
  EXPECT_EQ(ExtractFileExt(temp), ".zip");
  EXPECT_EQ(ReadFile(temp), source);
  fs::remove(temp);
}

// Written to a pipe: the local headers say 0 and the sizes follow the data.
TEST_F(ZipSpanTest, EntriesWithDataDescriptorsSpanWhole) {
  if (!HavePeer("zip") || !HavePeer("unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  WriteFile(dir_ / "src/noise.bin", NoiseBytes(100000, 6));
  WriteFile(dir_ / "src/small.txt", "small");
  // RunIn sends standard output to /dev/null, so dd writes the file through of=. It lies outside
  // src, so zip does not pick it up as an entry.
  ASSERT_TRUE(RunIn(dir_ / "src", "zip -q -r - . | dd of=../piped.zip status=none"));
  const std::string source = ReadFile(dir_ / "piped.zip");
  fs::create_directories(dir_ / "set");
  kit_.MaxVolumeSize = 40000;
  ASSERT_EQ(kit_.WriteSpan(dir_ / "piped.zip", dir_ / "set/p.zip"), 0)
      << ::testing::PrintToString(messages_);
  std::string joined = dir_ / "joined.zip";
  ASSERT_EQ(kit_.ReadSpan(kit_.LastSpanVolume(), joined), 0) << ::testing::PrintToString(messages_);
  EXPECT_EQ(ReadFile(joined), source);
  EXPECT_TRUE(RunIn(dir_.Bare(), "unzip -t joined.zip"));
}

TEST_F(ZipSpanTest, InfoZipSetsAreReadBack) {
  if (!HavePeer("zip") || !HavePeer("unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  WriteFile(dir_ / "src/noise.bin", NoiseBytes(200000, 3));
  WriteFile(dir_ / "src/text.txt", std::string(100000, 't'));
  ASSERT_TRUE(RunIn(dir_ / "src", "zip -q -s 64k ../x.zip noise.bin text.txt"));
  // Info-ZIP names its volumes x.z01, x.z02, ..., x.zip; in numbered form:
  int count = 0;
  while (fs::exists(dir_ / ("x.z0" + std::to_string(count + 1)))) ++count;
  ASSERT_GT(count, 1);
  // Pieces are numbered from 1 and ZipSpanVolumeName from 0, hence i - 1. With three pieces x.z01
  // to x.z03 become x001.zip to x003.zip, and x.zip, which holds the end of the set, becomes
  // x004.zip.
  for (int i = 1; i <= count; ++i)
    fs::rename(dir_ / ("x.z0" + std::to_string(i)), ZipSpanVolumeName(dir_ / "x.zip", i - 1));
  const std::string last = ZipSpanVolumeName(dir_ / "x.zip", count);
  fs::rename(dir_ / "x.zip", last);

  kit_.SetZipFileName(last);
  EXPECT_EQ(kit_.GetCount(), 2);
  std::string joined = dir_ / "joined.zip";
  ASSERT_EQ(kit_.ReadSpan(last, joined), 0) << ::testing::PrintToString(messages_);
  // There is no unsplit original to compare with, so unzip tests the joined archive and the
  // extracted contents are compared instead.
  EXPECT_TRUE(RunIn(dir_.Bare(), "unzip -t joined.zip"));
  ASSERT_TRUE(RunIn(dir_.Bare(), "unzip -q joined.zip -d out"));
  EXPECT_EQ(ReadFile(dir_ / "out/noise.bin"), NoiseBytes(200000, 3));
  EXPECT_EQ(ReadFile(dir_ / "out/text.txt"), std::string(100000, 't'));
}

// Sets split by Info-ZIP stay as it left them (x.z01, x.z02, ..., x.zip): opened by
// their last file they list, join and extract, whether the directory lies in the
// last piece or runs over several; a missing piece stops the job by name.
TEST_F(ZipSpanTest, InfoZipSplitSetsAreReadUnderTheirOwnNames) {
  if (!HavePeer("zip") || !HavePeer("unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  const bool libraries = fs::exists(kBin + "/unzdll.so");
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  };
  // Each directory record takes 46 bytes plus a name of at least 36, so 1,500 of them need 123,000
  // bytes or more. That is past one 64k piece, which forces the directory over a boundary.
  std::map<std::string, std::string> many;
  for (int i = 0; i < 1500; ++i)
    many["folder_with_a_long_name/member_" + std::to_string(i) + ".txt"] = std::to_string(i);
  const std::vector<Case> cases = {
      {"directory in the last piece",
       {{"noise.bin", NoiseBytes(200000, 3)}, {"sub/text.txt", std::string(100000, 't')}}},
      {"directory over several pieces", many},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    for (const auto& [name, content] : c.files) WriteFile(dir / ("src/" + name), content);
    ASSERT_TRUE(RunIn(dir / "src", "zip -q -r -s 64k ../x.zip .")) << c.what;
    ASSERT_TRUE(fs::exists(dir / "x.z02")) << c.what;

    TZipKit kit;
    kit.Unattended = true;
    kit.OnMessage = [this](TZipKit*, int, const std::string& t) { messages_.push_back(t); };
    kit.SetZipFileName(dir / "x.zip");
    EXPECT_TRUE(kit.IsSpanned()) << c.what;
    // Not an exact count: zip -r also stores entries for the folders, such as sub/.
    EXPECT_GE(kit.GetCount(), static_cast<int>(c.files.size())) << c.what;

    std::string joined = dir / "joined.zip";
    ASSERT_EQ(kit.ReadSpan(dir / "x.zip", joined), 0) << c.what << ::testing::PrintToString(messages_);
    EXPECT_TRUE(RunIn(dir.Bare(), "unzip -qq -t joined.zip")) << c.what;

    if (libraries) {
      kit.SetDLLDirectory(kBin);
      kit.ExtrBaseDir = dir / "out";
      kit.ExtrOptions.set(ExtrDirNames);
      fs::create_directories(dir / "out");
      kit.ExtractFiles();
      EXPECT_GE(kit.ProcessedCount(), static_cast<int>(c.files.size())) << c.what;
      // One flag for the whole set, so a bad extraction gives one failure instead of up to 1,500.
      bool same = true;
      for (const auto& [name, content] : c.files) same = same && ReadFile(dir / ("out/" + name)) == content;
      EXPECT_TRUE(same) << c.what;
    }

    fs::rename(dir / "x.z02", dir / "x.z02.away");
    std::string again = dir / "again.zip";
    EXPECT_NE(kit.ReadSpan(dir / "x.zip", again), 0) << c.what;
    EXPECT_EQ(kit.LastMessage(), "Input file does not exist") << c.what;
    EXPECT_FALSE(fs::exists(again)) << c.what;
  }
}

TEST_F(ZipSpanTest, BrokenSetsEndInTheirNumberAndLeaveNothingBehind) {
  WriteFile(dir_ / "src.zip", Source());
  fs::create_directories(dir_ / "set");
  kit_.MaxVolumeSize = 65536;
  ASSERT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "set/set.zip"), 0);

  // The output would be one of the set's own volumes.
  std::string output = dir_ / "set/set001.zip";
  // Saved to show that the refusal comes before the output is opened for writing, which would have
  // emptied this volume.
  const std::string first = ReadFile(output);
  EXPECT_EQ(kit_.ReadSpan(dir_ / "set/set004.zip", output), -7);
  EXPECT_EQ(kit_.LastMessage(), "Creation of output file failed");
  EXPECT_EQ(ReadFile(dir_ / "set/set001.zip"), first);

  struct Case {
    const char* what;
    std::string given;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"first volume given", dir_ / "set/set001.zip",
       "This is the first disk in a backup set,\nplease insert the last disk of this set"},
      {"middle volume given", dir_ / "set/set002.zip",
       "This is the 2th disk in a backup set,\nplease insert the last disk of this set"},
  };
  for (const Case& c : cases) {
    std::string out = dir_ / "out.zip";
    EXPECT_EQ(kit_.ReadSpan(c.given, out), -7) << c.what;
    EXPECT_EQ(kit_.LastMessage(), c.message) << c.what;
  }
  // Moved into the scratch folder itself, so it shows up in the listing below. That listing also
  // proves that no failed join left an out.zip.
  fs::rename(dir_ / "set/set003.zip", dir_ / "set003.zip.away");
  std::string out = dir_ / "out.zip";
  EXPECT_EQ(kit_.ReadSpan(dir_ / "set/set004.zip", out), -7);
  EXPECT_EQ(kit_.LastMessage(), "Input file does not exist");
  EXPECT_EQ(FilesIn(dir_.Bare()), (std::vector<std::string>{"set", "set003.zip.away", "src.zip"}));

  // Writing: a folder that is not there, a volume too small for a local header, and
  // a damaged source.
  EXPECT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "nowhere/s.zip"), -7);
  EXPECT_EQ(kit_.LastMessage(), "Drive " + (dir_ / "nowhere") + " is NOT defined");
  // A local header needs 30 bytes and must stand whole on one volume, so 20 cannot work. The
  // free-space minimum is lowered to stay below the volume size.
  kit_.MaxVolumeSize = 20;
  kit_.MinFreeVolumeSize = 10;
  fs::create_directories(dir_ / "small");
  EXPECT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "small/s.zip"), -7);
  EXPECT_TRUE(FilesIn(dir_ / "small").empty());
  std::string damaged = ReadFile(dir_ / "src.zip");
  // Spoils the K of the first local header's PK signature and leaves the directory alone. The
  // 20-byte limit still applies, yet the signature is what gets reported.
  damaged[1] = 'X';
  WriteFile(dir_ / "bad.zip", damaged);
  EXPECT_EQ(kit_.WriteSpan(dir_ / "bad.zip", dir_ / "small/s.zip"), -7);
  EXPECT_EQ(kit_.LastMessage(), "A local header signature is wrong");
  EXPECT_TRUE(FilesIn(dir_ / "small").empty());
}

TEST_F(ZipSpanTest, RemovableDisksArePromptedForThroughTheSeam) {
  // About 3,000,000 bytes on disks of 1,457,664: three disks.
  TestArchive a;
  // With 112 bytes of headers, directory and end record the archive is 2,999,112 bytes. Two disks
  // hold 2,915,328, so a third is needed.
  a.entries.push_back(testing_zip::File("big.bin", NoiseBytes(2999000, 4)));
  const std::string source = a.Build();
  WriteFile(dir_ / "src.zip", source);
  FakeRemovableDrive drive;
  // Disks 0 to 2 take the set; disk 3 stays empty for the overwrite case further down.
  for (int i = 0; i < 4; ++i) {
    fs::create_directories(dir_ / ("disk" + std::to_string(i)));
    drive.disks.push_back({dir_ / ("disk" + std::to_string(i)), "", 1457664});
  }
  fs::create_directories(dir_ / "a");
  kit_.VolumeLayer = &drive;
  kit_.Unattended = false;
  drive.insertions = {0, 1, 2};
  {
    SwappingBoxes boxes(drive);
    ScopedMessageBoxSeam seam(boxes);
    ASSERT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "a/set.zip"), 0)
        << ::testing::PrintToString(messages_);
    ASSERT_EQ(boxes.Questions().size(), 3u);
    const std::string drive_text = "\nin drive: " + (dir_ / "a");
    EXPECT_EQ(boxes.Questions()[0].text, "Please insert disk volume 1 of 3" + drive_text);
    EXPECT_EQ(boxes.Questions()[2].text, "Please insert disk volume 3 of 3" + drive_text);
    EXPECT_EQ(boxes.Questions()[0].caption, "Quarno");
  }
  for (int i = 0; i < 3; ++i) {
    // The volumes on removable disks share the name set.zip, so the label carries the number.
    // Numbered file names belong to the fixed-drive sets.
    EXPECT_EQ(drive.disks[i].label, "PKBACK# 00" + std::to_string(i + 1));
    EXPECT_EQ(FilesIn(drive.disks[i].folder), (std::vector<std::string>{"set.zip"}));
  }

  // Joining: the last disk first, then from the first on.
  // The first disk offered has no end record: the last one is asked for again.
  drive.current = -1;
  // Disk 0 is turned down, disk 2 supplies the end record, and then 0, 1 and 2 are read in order
  // for the data.
  drive.insertions = {0, 2, 0, 1, 2};
  {
    SwappingBoxes boxes(drive);
    ScopedMessageBoxSeam seam(boxes);
    std::string joined = dir_ / "joined.zip";
    ASSERT_EQ(kit_.ReadSpan(dir_ / "a/set.zip", joined), 0) << ::testing::PrintToString(messages_);
    EXPECT_EQ(ReadFile(joined), source);
    ASSERT_GE(boxes.Questions().size(), 3u);
    EXPECT_EQ(boxes.Questions()[0].text, "Please insert last disk\nin drive: " + (dir_ / "a"));
    EXPECT_EQ(boxes.Questions()[0].flags & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(boxes.Questions()[1].text, boxes.Questions()[0].text);
    EXPECT_EQ(boxes.Questions()[2].text,
              "Please insert disk volume 1 of 3\nin drive: " + (dir_ / "a"));
  }

  // A disk holding a file of that name: "No" asks for another disk, Cancel stops.
  drive.current = 0;
  // Disk 0 still holds set.zip, so the overwrite question gets No. The next prompt puts in the
  // empty disk 3, which takes volume 1. The prompt for volume 2 puts in disk 1, which also holds a
  // set.zip, and Cancel ends the job. Disk 2 is never reached.
  drive.insertions = {0, 3, 1, 2};
  {
    SwappingBoxes boxes(drive);
    ScopedMessageBoxSeam seam(boxes);
    boxes.Answer(IDOK);
    boxes.Answer(IDNO);
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    boxes.Answer(IDCANCEL);  // disk 1 also holds a set.zip
    EXPECT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "a/set.zip"), -7);
    ASSERT_GE(boxes.Questions().size(), 3u);
    EXPECT_EQ(boxes.Questions()[1].caption, "Confirm");
    EXPECT_EQ(boxes.Questions()[1].text.substr(0, 23), "There is already a file");
    EXPECT_EQ(boxes.Questions()[1].flags,
              MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    EXPECT_EQ(FilesIn(drive.disks[3].folder), (std::vector<std::string>{"set.zip"}));
    EXPECT_EQ(kit_.LastMessage(), "User canceled operation");
  }
  // The events answer instead of the boxes when they are set.
  int asked = 0;
  // Aborting in the first call must end the job at once, so the count stays at 1. The scripted
  // boxes are no longer installed here.
  kit_.OnGetNextDisk = [&](TZipKit*, int disk, int total, const std::string&, bool& abort) {
    ++asked;
    EXPECT_EQ(disk, 1);
    EXPECT_EQ(total, 3);
    abort = true;
  };
  EXPECT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "a/set.zip"), -7);
  EXPECT_EQ(asked, 1);

  kit_.Unattended = true;
  EXPECT_EQ(kit_.WriteSpan(dir_ / "src.zip", dir_ / "a/set.zip"), -7);
  EXPECT_EQ(kit_.LastMessage(), "Unattended disk spanning not implemented");
}

// The source is itself one of the volumes the set would be written to: an answer to
// overwrite it must not truncate it, and the failure must not delete it.
TEST_F(ZipSpanTest, ASourceThatIsOneOfTheVolumesIsNeverWrittenOver) {
  const std::string source = Source();
  kit_.Unattended = false;
  kit_.MaxVolumeSize = 65536;
  // Answers zdaOk whatever the status, so the component's own check that a volume is the source is
  // all that stops the overwrite.
  kit_.OnStatusDisk = [](TZipKit*, int, const std::string&, TZipDiskStatus,
                         TZipDiskAction& action) { action = zdaOk; };
  // With v001.zip the clash comes on the first volume. With v002.zip it comes on the second, and
  // the final listing requires that no v001.zip is left behind.
  for (const std::string name : {"v001.zip", "v002.zip"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_ / "set");
    WriteFile(dir_ / ("set/" + name), source);
    ScopedScriptedMessageBox boxes;
    EXPECT_EQ(kit_.WriteSpan(dir_ / ("set/" + name), dir_ / "set/v.zip"), -7);
    EXPECT_EQ(kit_.LastMessage(), "Creation of output file failed");
    EXPECT_TRUE(ReadFile(dir_ / ("set/" + name)) == source);
    EXPECT_EQ(FilesIn(dir_ / "set"), (std::vector<std::string>{name}));
  }
}

TEST_F(ZipSpanTest, SpannedAddAndExtractThroughTheLibraries) {
  if (!fs::exists(kBin + "/zipdll.so") || !fs::exists(kBin + "/unzdll.so"))
    GTEST_SKIP() << "the zip libraries are not built";
  WriteFile(dir_ / "src/one.bin", NoiseBytes(150000, 5));
  WriteFile(dir_ / "src/two.txt", "two");
  fs::create_directories(dir_ / "set");
  kit_.SetDLLDirectory(kBin);
  kit_.MaxVolumeSize = 65536;
  kit_.SetZipFileName(dir_ / "set/archive.zip");
  kit_.SetRootDir(dir_ / "src");
  // AddMove asks for the sources to be deleted once added; together with spanning this must not
  // happen, as is checked below.
  kit_.AddOptions.set(AddDiskSpan).set(AddMove);
  kit_.FSpecArgs.Add("*");
  kit_.AddFiles();
  ASSERT_EQ(kit_.ProcessedCount(), 2) << ::testing::PrintToString(messages_);
  // The library only wrote a temporary zip: nothing is moved on its word.
  EXPECT_TRUE(fs::exists(dir_ / "src/one.bin"));
  // The component now points to the last volume, from which the set is opened. The 150,000 bytes
  // of noise fill two volumes of 65,536 and run into a third.
  EXPECT_EQ(kit_.ZipFileName(), dir_ / "set/archive003.zip");
  EXPECT_TRUE(kit_.IsSpanned());
  EXPECT_EQ(kit_.GetCount(), 2);
  const std::vector<std::string> before = FilesIn(dir_ / "set");

  kit_.ExtrBaseDir = dir_ / "out";
  fs::create_directories(dir_ / "out");
  kit_.ExtractFiles();
  EXPECT_EQ(kit_.ProcessedCount(), 2) << ::testing::PrintToString(messages_);
  EXPECT_EQ(ReadFile(dir_ / "out/one.bin"), NoiseBytes(150000, 5));
  EXPECT_EQ(ReadFile(dir_ / "out/two.txt"), "two");
  EXPECT_EQ(FilesIn(dir_ / "set"), before);
}

// The index counts from 0 and the name from 1, in three digits, so 41 gives 042. Index 999 would
// need 1000 and gives an empty name.
TEST(ZipSpanNames, VolumesAreNumberedBeforeTheExtension) {
  EXPECT_EQ(ZipSpanVolumeName("/d/archive.zip", 0), "/d/archive001.zip");
  EXPECT_EQ(ZipSpanVolumeName("/d/archive.zip", 41), "/d/archive042.zip");
  EXPECT_EQ(ZipSpanVolumeName("/d/archive.zip", 999), "");
  EXPECT_EQ(ZipSpanVolumeNumber("/d/archive042.zip"), 41);
  EXPECT_EQ(ZipSpanVolumeNumber("/d/archive.zip"), -1);
  // Two digits are not a volume number, and neither is the digit in the folder name.
  EXPECT_EQ(ZipSpanVolumeNumber("/d.1/x12.zip"), -1);
  // Split sets: the pieces before the last one.
  EXPECT_EQ(ZipSplitVolumeName("/d/x.zip", 0), "/d/x.z01");
  EXPECT_EQ(ZipSplitVolumeName("/d/x.zip", 98), "/d/x.z99");
  EXPECT_EQ(ZipSplitVolumeName("/d/x.zip", 99), "/d/x.z100");
  // The letter z follows the case of the given extension.
  EXPECT_EQ(ZipSplitVolumeName("/d/X.ZIP", 1), "/d/X.Z02");
}

}  // namespace
}  // namespace quarno
