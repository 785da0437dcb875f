// Cabinets made here against cabextract, and cabinets made by gcab here.
#include <gtest/gtest.h>

#include "formats/cabinet/cabinet_reader.hpp"
#include "formats/cabinet/cabinet_writer.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/formats/cabinet/cabinet_test_support.hpp"

namespace quarno {
namespace {

using namespace cab_test;

// The big member is larger than the 900000 passed to Open, the .dat member has no bytes, and two
// names lie in folders, so both directions meet these cases.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"readme.txt", "read me\r\n"},
    {"docs/big.bin", SampleData(1200000, 7)},
    {"docs/deep/empty.dat", ""},
    {"tail.bin", SampleData(5000, 9)}};

TEST(CabinetInterop, OurCabinetsPassCabextract) {
  if (!HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
  ScratchFolder scratch;
  TStreamCabinetFileHandler handler;
  TCabinetWriter writer;
  writer.FileHandler = &handler;
  ForceDirectories(scratch / "src");
  writer.Open(scratch / "ours.cab", "Disk", 0, 900000, 60);
  int n = 0;
  for (const auto& [name, content] : kFiles) {
    const std::string source = scratch / ("src/" + std::to_string(n++));
    // Sources are named 0, 1, 2 and 3, so a member's path in the cabinet can come only from the
    // name given to AddFile.
    WriteFile(source, content);
    writer.AddFile(source, name, MakeLzxCompression(21), false);
  }
  writer.FlushCabinet(true);
  writer.Close();
  // After Close no handle may be left, so cabextract reads a cabinet that is finished on disk.
  EXPECT_EQ(handler.OpenCount(), 0);

  ProcessResult test = RunPeer("cabextract", {"-t", scratch / "ours.cab"});
  EXPECT_TRUE(test.Succeeded()) << test.standard_output;
  ForceDirectories(scratch / "out");
  ProcessResult out = RunPeer("cabextract", {"-q", "-d", scratch / "out", scratch / "ours.cab"});
  ASSERT_TRUE(out.Succeeded()) << out.standard_output;
  for (const auto& [name, content] : kFiles) {
    EXPECT_EQ(ReadFile(scratch / ("out/" + name)), content) << name;
    // The empty member expects no bytes, so its presence is checked apart from its content.
    EXPECT_TRUE(FileExists(scratch / ("out/" + name))) << name;
  }
}

TEST(CabinetInterop, CabinetsOfGcabExtractByteExact) {
  if (!HaveProgram("gcab")) GTEST_SKIP() << "gcab is not installed";
  ScratchFolder scratch;
  ForceDirectories(scratch / "src/docs/deep");
  std::vector<std::string> names;
  for (const auto& [name, content] : kFiles) {
    WriteFile(scratch / ("src/" + name), content);
    names.push_back(name);
  }
  std::vector<std::string> args = {"-c", "-z", scratch / "theirs.cab"};
  args.insert(args.end(), names.begin(), names.end());
  // gcab runs inside the src folder, so the relative names it is given are also the names it finds
  // the files by.
  ProcessResult made = RunPeer("gcab", args, scratch / "src");
  ASSERT_TRUE(made.Succeeded()) << made.standard_output;

  TStreamCabinetFileHandler handler;
  TCabinetReader reader;
  reader.FileHandler = &handler;
  std::vector<std::string> seen;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string& name, std::int64_t, std::uint16_t,
                          std::uint16_t, std::uint16_t, int& action, CabHandle&) {
    seen.push_back(name);
    // The event runs before the member is copied, so it makes the member's folder here. Names may
    // hold backslashes, which must become slashes before the folder part is cut off.
    ForceDirectories(ExtractFilePath(scratch / ("out/" + BackslashesToSlashes(name))));
    action = kCopyDefault;
  };
  ForceDirectories(scratch / "out");
  reader.ExtractCabinet(scratch / "theirs.cab", scratch / "out", 0);
  // Stops on a lost or repeated member before the contents are compared.
  ASSERT_EQ(seen.size(), kFiles.size());
  for (const auto& [name, content] : kFiles) {
    EXPECT_EQ(ReadFile(scratch / ("out/" + name)), content) << name;
  }
  EXPECT_EQ(handler.OpenCount(), 0);
}

}  // namespace
}  // namespace quarno
