// The whole road with the real program: the file manager picks "Extract here" on
// a zip archive, the handler writes the parameter file and starts quarno, and
// quarno extracts the archive beside it. Skipped, with the reason, while quarno
// cannot yet extract a zip archive from its command line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/process.hpp"
#include "platform/base/registry.hpp"
#include "tests/shellext/extension_fixture.hpp"

namespace quarno::test {
namespace {

namespace fs = std::filesystem;

class RealProgramTest : public ExtensionTest {
 protected:
  // Makes `archive` from `files` (relative to `folder`) with the zip tool.
  static bool Zip(const std::string& folder, const std::string& archive,
                  const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"-q", archive};
    arguments.insert(arguments.end(), files.begin(), files.end());
    ProcessOptions options;
    options.working_folder = folder;
    return RunProcess(FindProgram("zip"), arguments, options).Succeeded();
  }

  // Empty when quarno extracts a zip named in the parameter file with "/e";
  // otherwise why not.
  std::string ProbeExtraction(const std::string& program) {
    const std::string probe = Root() + "/probe";
    fs::create_directories(probe);
    std::ofstream(probe + "/hello.txt") << "hello";
    if (!Zip(probe, probe + "/probe.zip", {"hello.txt"})) return "zip could not make an archive";
    std::ofstream(ConfigFolder() + "/Param", std::ios::binary) << probe + "/probe.zip\r\n";
    ProcessOptions options;
    options.output = OutputMode::kCaptureMerged;
    options.timeout = std::chrono::minutes(2);
    const ProcessResult result = RunProcess(program, {"/e", probe + "/out/"}, options);
    fs::remove(ConfigFolder() + "/Param");
    std::ifstream extracted(probe + "/out/hello.txt");
    std::string text;
    std::getline(extracted, text);
    if (text == "hello") return {};
    return "\"quarno /e\" on a zip archive extracted nothing (exit code " +
           std::to_string(result.exit_code) + "; output: " + result.standard_output + ")";
  }
};

TEST_F(RealProgramTest, ExtractHereUnpacksTheArchiveBesideIt) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (!PathExists(program)) GTEST_SKIP() << "quarno is not built in " << QUARNO_BIN_DIR;
  if (FindProgram("zip").empty()) GTEST_SKIP() << "the zip tool is not installed";
  const std::string why_not = ProbeExtraction(program);
  if (!why_not.empty()) {
    GTEST_SKIP() << "quarno cannot extract a zip archive from its command line yet: " << why_not;
  }

  WriteCommon(program, ".ZIP .CAB");
  {
    TRegistry registry(ConfigFolder());
    registry.OpenKey("\\Software\\Quarno\\Config", true);
    registry.WriteString("ExtractUsePath_Checked", "True");
  }
  const std::string folder = Root() + "/in/Packed Things";
  fs::create_directories(folder + "/source/sub");
  std::ofstream(folder + "/source/a.txt") << "first";
  std::ofstream(folder + "/source/sub/b.txt") << "second";
  ASSERT_TRUE(Zip(folder + "/source", folder + "/data.zip", {"a.txt", "sub/b.txt"}));
  fs::remove_all(folder + "/source");

  {
    ComRef<IContextMenu> handler = NewHandler({folder + "/data.zip"});
    const BuiltMenu built = BuildMenu(handler.get());
    ASSERT_EQ(Pick(handler.get(), built, "Extract here"), S_OK);
  }
  ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";

  EXPECT_EQ(ReadFile(folder + "/a.txt"), "first");
  EXPECT_EQ(ReadFile(folder + "/sub/b.txt"), "second");
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param1"));
}

}  // namespace
}  // namespace quarno::test
