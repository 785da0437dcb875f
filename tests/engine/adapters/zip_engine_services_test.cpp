// The engine's zip-only tools reach the zip component without any set-up by the
// caller: renaming members in place, spanning a zip over volumes and joining the
// set back, as the windows and scripts call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/ark_dir.hpp"
#include "engine/name_truncation.hpp"
#include "engine/spanning.hpp"
#include "platform/base/files.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::testing {
namespace {

// Folder of the built libraries, fixed at compile time through the QUARNO_BIN_DIR macro.
const std::string kBin = QUARNO_BIN_DIR;

class ZipEngineServicesTest : public ::testing::Test {
 protected:
  // Builds the archive both tests start from, with the engine itself. GTEST_SKIP leaves SetUp and
  // keeps the test body from running, so a build without the two libraries reports skipped tests,
  // not failures.
  void SetUp() override {
    if (!FileExists(kBin + "/zipdll.so") || !FileExists(kBin + "/unzdll.so"))
      GTEST_SKIP() << "the zip libraries are not built";
    WriteTree(folder_ / "src", SampleTree());
    zip_ = folder_ / "a.zip";
    run_.engine.NewArchive(zip_);
    // Subfolders and stored paths are chosen before Add runs; the join test compares an unpacked
    // tree, which could not match if files lost their folders.
    run_.engine.SetAddSubDir(true);
    run_.engine.SetAddUsePath(true);
    run_.engine.AddFiles().Add(folder_ / "src/*");
    ASSERT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  }

  ScratchFolder folder_;
  EngineUnderTest run_;
  std::string zip_;
};

TEST_F(ZipEngineServicesTest, MembersAreRenamedInPlaceThroughTheEngine) {
  run_.Open(zip_);
  const auto before = run_.Names();
  ASSERT_FALSE(before.empty());
  const std::string old_name = before.front();
  ASSERT_TRUE(CanRenameMembers(_Zip));
  ASSERT_TRUE(RenameMember(run_.engine, old_name, "renamed.bin"))
      << ::testing::PrintToString(run_.messages);
  // Opened again so that the second list of names is read after the rename.
  run_.Open(zip_);
  const auto after = run_.Names();
  // Same count, new name in, old name out: together these rule out a copy beside the old member as
  // well as a lost one.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(std::find(after.begin(), after.end(), "renamed.bin"), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), old_name), after.end());
  EXPECT_TRUE(RunTool(folder_.Path(), "unzip", {"-tqq", zip_}));
}

TEST_F(ZipEngineServicesTest, AZipSpannedOverVolumesJoinsBackToTheSameMembers) {
  ForceDirectories(folder_ / "volumes");
  ASSERT_TRUE(WriteZipSpan(run_.engine, zip_, folder_ / "volumes/set.zip", 1024, 0, 0))
      << ::testing::PrintToString(run_.messages);
  std::string last;
  // Volumes are numbered 001, 002 and so on; the loop stops at the first gap, which leaves the
  // highest existing volume in last, the one ReadZipSpan is given.
  for (int n = 1; n < 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "volumes/set%03d.zip", n);
    if (!FileExists(folder_ / name)) break;
    last = folder_ / name;
  }
  ASSERT_FALSE(last.empty());
  // A set of one volume would let the join pass without joining anything.
  ASSERT_NE(last, folder_ / "volumes/set001.zip") << "the sample tree fits one volume";
  std::string joined = folder_ / "joined.zip";
  ASSERT_TRUE(ReadZipSpan(run_.engine, last, joined)) << ::testing::PrintToString(run_.messages);
  EXPECT_TRUE(RunTool(folder_.Path(), "unzip", {"-qq", joined, "-d", folder_ / "out"}));
  EXPECT_EQ(ReadTree(folder_ / "out"), SampleTree());
}

}  // namespace
}  // namespace quarno::testing
