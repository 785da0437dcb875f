// The built program on a set split by the zip peer (x.z01, x.z02, ..., x.zip):
// opened by its last file, it tests and extracts whole; a missing piece fails the
// job with status 1 and leaves nothing half-written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using testing::NoiseBytes;
using testing::ReadFile;
using testing::WriteFile;

const std::string kBin = QUARNO_BIN_DIR;

TEST(SplitSetProgram, TestsAndExtractsASetSplitByTheZipPeer) {
  if (!FileExists(kBin + "/quarno") || !FileExists(kBin + "/unzdll.so"))
    GTEST_SKIP() << "quarno or its unzip library is not built";
  if (FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
  DesktopSandbox sandbox;
  const std::string work = sandbox.Work();
  ForceDirectories(work + "src/docs");
  // Bytes that hardly compress keep the member far larger than one 64k piece, so the set really
  // splits.
  WriteFile(work + "src/big.bin", NoiseBytes(300000, 1));
  WriteFile(work + "src/docs/readme.txt", "hello");
  ProcessOptions in_src;
  in_src.working_folder = work + "src";
  // The archive goes one level above the zipped tree, so "." cannot take in its own pieces.
  ASSERT_TRUE(RunProcess("zip", {"-q", "-r", "-s", "64k", "../x.zip", "."}, in_src).Succeeded());
  // 300000 bytes over pieces of 65536 fill four (262144), and the rest falls to x.zip.
  ASSERT_TRUE(FileExists(work + "x.z04"));
  // Without kept folders, readme.txt would not land in out/docs, where it is read below.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "ExtractUsePath_Checked");

  // env drops both display variables and points TMPDIR into the sandbox; that folder must exist
  // before the program starts.
  const auto run = [&](const std::vector<std::string>& arguments) {
    ForceDirectories(sandbox.Root() + "tmp");
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "TMPDIR=" + sandbox.Root() + "tmp", kBin + "/quarno"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    return RunProcess("/usr/bin/env", command, options);
  };
  ProcessResult result = run({"/t", work + "x.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;
  result = run({"/e", work + "out", work + "x.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 raw bytes.
  EXPECT_TRUE(ReadFile(work + "out/big.bin") == NoiseBytes(300000, 1));
  EXPECT_EQ(ReadFile(work + "out/docs/readme.txt"), "hello");

  // A middle piece goes, while x.zip, the file the job names, stays in place.
  ASSERT_TRUE(RenameFile(work + "x.z02", work + "x.z02.away"));
  result = run({"/t", work + "x.zip"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_output + result.standard_error,
              ::testing::HasSubstr("Input file does not exist"));
  // A new folder is needed: out already holds big.bin from the whole set, which would defeat the
  // last check.
  result = run({"/e", work + "again", work + "x.zip"});
  EXPECT_NE(result.exit_code, 0);
  // big.bin runs through the second piece, so it cannot be completed.
  EXPECT_FALSE(FileExists(work + "again/big.bin"));
}

}  // namespace
}  // namespace quarno
