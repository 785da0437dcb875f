// The library lives inside the file manager: it may need no window-system
// library and no library of the program, may carry none of the program's engine,
// and shows nothing but its four entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::test {
namespace {

// The output of a binutils tool on the library; skips the test without it.
std::string Inspect(const std::string& tool, const std::vector<std::string>& arguments) {
  const std::string program = FindProgram(tool);
  if (program.empty()) return {};
  std::vector<std::string> all = arguments;
  all.push_back(::quarno::testing::ProgramFile(QUARNOCM_LIBRARY_NAME));
  ProcessOptions options;
  options.output = OutputMode::kCapture;
  const ProcessResult result = RunProcess(program, all, options);
  EXPECT_TRUE(result.Succeeded()) << tool << ": " << result.standard_error;
  return result.standard_output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LinkageTest, NeedsNoWindowSystemAndNoLibraryOfTheProgram) {
  if (FindProgram("readelf").empty()) GTEST_SKIP() << "readelf is not installed";
  std::vector<std::string> needed;
  for (const std::string& line : Lines(Inspect("readelf", {"-d", "-W"}))) {
    const size_t open = line.find("(NEEDED)");
    if (open == std::string::npos) continue;
    const size_t from = line.find('[');
    const size_t to = line.find(']');
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << line;
    needed.push_back(line.substr(from + 1, to - from - 1));
  }
  ASSERT_FALSE(needed.empty());
  for (const std::string& library : needed) {
    EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
    EXPECT_EQ(library.find("X11"), std::string::npos) << library;
    EXPECT_EQ(library.find("quarno"), std::string::npos) << library;
  }
}

TEST(LinkageTest, ExportsTheFourEntryPointsOnlyAndCarriesNoEngine) {
  if (FindProgram("nm").empty()) GTEST_SKIP() << "nm is not installed";
  std::vector<std::string> exported;
  for (const std::string& line : Lines(Inspect("nm", {"-D", "--defined-only"}))) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) exported.push_back(name);
  }
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                                "DllRegisterServer", "DllUnregisterServer"}));

  // Nothing left for the host to provide from the program's own code.
  for (const std::string& line : Lines(Inspect("nm", {"-D", "-C", "--undefined-only"}))) {
    EXPECT_EQ(line.find("quarno::"), std::string::npos) << line;
  }
  // The engine, the archive back-ends and the windows stay out of the library.
  for (const std::string& line : Lines(Inspect("nm", {"-C"}))) {
    for (const char* foreign : {"TArkDir", "TZipKit", "TCabinet", "TAceArchive", "QObject",
                                "QString", "QWidget"}) {
      EXPECT_EQ(line.find(foreign), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace quarno::test
