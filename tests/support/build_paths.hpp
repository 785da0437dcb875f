#pragma once
// The folders of the build a test program belongs to: the checkout it was built
// from and the folder of the built programs. They live in one small object made
// when the build is configured, not in every test's compile line, so a checkout
// in another place compiles no test source again that the compiler cache holds.

#include <string>

namespace quarno::testing {
const char* SourceFolder();
const char* ProgramFolder();

// A file the build put in the program folder, by its file name.
inline std::string ProgramFile(const std::string& name) { return std::string(ProgramFolder()) + "/" + name; }
}  // namespace quarno::testing

#define QUARNO_SOURCE_DIR (::quarno::testing::SourceFolder())
#define QUARNO_BIN_DIR (::quarno::testing::ProgramFolder())
