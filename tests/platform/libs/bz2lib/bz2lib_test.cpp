// The bzip2 library through the loader, as the program finds it, against Debian's
// bzip2 on the same machine.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/base/dynamic_library.hpp"
#include "platform/base/process.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using CompressFn = int (*)(char*, unsigned int*, char*, unsigned int, int, int, int);
using DecompressFn = int (*)(char*, unsigned int*, char*, unsigned int, int, int);

// Loads the library by its Windows name and looks up both functions for each test. The checks in
// SetUp are ASSERTs, so a failed load or lookup keeps the test body from calling a null pointer.
class Bz2Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before Load, which searches this folder. The setting outlives the fixture, so
    // TearDown clears it.
    SetLibraryFolder(QUARNO_BIN_DIR);
    library_ = DynamicLibrary::Load("BZ2LIB.DLL");
    ASSERT_TRUE(library_) << library_.Error();
    compress_ = library_.Function<CompressFn>("BZ2_bzBuffToBuffCompress");
    decompress_ = library_.Function<DecompressFn>("BZ2_bzBuffToBuffDecompress");
    ASSERT_TRUE(compress_ && decompress_);
  }
  void TearDown() override {
    SetLibraryFolder("");
  }

  // Takes a copy because the C function wants a non-const pointer. The output gets one percent
  // plus 600 bytes of extra room, enough for data that does not shrink; size goes in as that room
  // and comes back as the packed length.
  std::string Compress(std::string data) {
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    unsigned int size = static_cast<unsigned int>(out.size());
    EXPECT_EQ(compress_(out.data(), &size, data.data(), static_cast<unsigned int>(data.size()), 9,
                        0, 0),
              BZ_OK);
    out.resize(size);
    return out;
  }
  // Runs bzip2 over bytes written to a file; its standard output.
  std::string Peer(const std::string& bytes, const std::string& flags) {
    const std::string file = folder_ / "in";
    testing::WriteFile(file, bytes);
    // With -c bzip2 writes to standard output and keeps the input file.
    const ProcessResult result = RunProcess("bzip2", {flags, "-c", file});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    return result.standard_output;
  }

  DynamicLibrary library_;
  CompressFn compress_ = nullptr;
  DecompressFn decompress_ = nullptr;
  testing::ScratchFolder folder_{"bz2lib-"};
};

// Gives the same text on each run. The numbers go 0, 919, 838 and so on, repeating after 1000
// lines, and the largest product, 19999 * 7919, still fits in an int.
std::string Sample() {
  std::ostringstream text;
  for (int i = 0; i < 20000; ++i) text << "line " << i * 7919 % 1000 << " of the sample\n";
  return text.str();
}

TEST_F(Bz2Library, AgreesWithBzip2BothWays) {
  const std::string data = Sample();
  EXPECT_EQ(Peer(Compress(data), "-d"), data);

  std::string packed = Peer(data, "-z");
  // Exactly the room the data needs; a full buffer must still count as success.
  std::string out(data.size(), '\0');
  unsigned int size = static_cast<unsigned int>(out.size());
  ASSERT_EQ(decompress_(out.data(), &size, packed.data(), static_cast<unsigned int>(packed.size()),
                        0, 0),
            BZ_OK);
  EXPECT_EQ(size, data.size());
  EXPECT_EQ(out, data);
}

TEST_F(Bz2Library, BadInputGivesTheMatchingCode) {
  const std::string data = Sample();
  const std::string packed = Compress(data);
  // The small field is the library's low-memory switch and takes 0 or 1, so 7 is a bad parameter
  // even with a good stream. The 64 x's fail at the stream's opening signature.
  struct Case {
    const char* what;
    std::string input;
    size_t room;
    int small;
    int expected;
  } cases[] = {
      {"room too small", packed, data.size() / 2, 0, BZ_OUTBUFF_FULL},
      {"stream cut short", packed.substr(0, packed.size() / 2), data.size(), 0,
       BZ_UNEXPECTED_EOF},
      {"not bzip2 at all", std::string(64, 'x'), data.size(), 0, BZ_DATA_ERROR_MAGIC},
      {"bad parameter", packed, data.size(), 7, BZ_PARAM_ERROR},
  };
  for (Case& c : cases) {
    std::string out(c.room, '\0');
    unsigned int size = static_cast<unsigned int>(out.size());
    EXPECT_EQ(decompress_(out.data(), &size, c.input.data(),
                          static_cast<unsigned int>(c.input.size()), c.small, 0),
              c.expected)
        << c.what;
  }
  unsigned int size = 10;
  char out[10];
  std::string in = "abc";
  // The block size runs from 1 to 9, so 0 is refused whatever the input.
  EXPECT_EQ(compress_(out, &size, in.data(), 3, 0, 0, 0), BZ_PARAM_ERROR) << "block size 0";
}

}  // namespace
}  // namespace quarno
