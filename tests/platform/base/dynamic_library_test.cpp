/*
 * Follows a library from its Windows-style name to a callable function: the name is mapped to a
 * shared object, looked up in the library folder, opened and asked for typed symbols. A failed
 * load shows as an unloaded object with a text in Error, not as an exception. The folder comes
 * from the setter, else the environment variable, else the program's folder; that state is
 * process-wide, so the fixture resets it around each test. testlib32.so must already stand in the
 * binary folder.
 */
#include "platform/base/dynamic_library.hpp"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

const std::string kBinFolder = QUARNO_BIN_DIR;

// Every test starts and ends with the default library folder.
class DynamicLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("QUARNO_LIBRARY_DIR");
    // An empty folder means "no override", not the current directory.
    SetLibraryFolder("");
  }
  void TearDown() override {
    ::unsetenv("QUARNO_LIBRARY_DIR");
    SetLibraryFolder("");
  }

  testing::ScratchFolder folder_{"dl-"};
  std::string scratch_ = folder_.Bare();
};

TEST(LibraryFileName, MapsTheDesignNamesToSharedObjects) {
  // Only the file name is lowered: the folder in "/opt/Libs/UNRAR32.DLL" keeps its capital, as
  // paths here are case-sensitive.
  const std::pair<const char*, const char*> table[] = {
      {"UNLHA32.DLL", "unlha32.so"},
      {"tar32.dll", "tar32.so"},
      {"UnAceV2.Dll", "unacev2.so"},
      {"FXKbMon.dll", "fxkbmon.so"},
      {"ZIPDLL.DLL", "zipdll.so"},
      {"YZ1", "yz1.so"},          // no extension: the platform added one
      {"NAME.", "name.so"},       // a trailing dot meant "no extension"
      {"libz.so.1", "libz.so.1"}, // other extensions stay
      {"/opt/Libs/UNRAR32.DLL", "/opt/Libs/unrar32.so"},
      {"", ""},
  };
  for (const auto& [design, mapped] : table) {
    EXPECT_EQ(LibraryFileName(design), mapped) << design;
  }
}

TEST_F(DynamicLibraryTest, LoadsFromTheProgramFolderAndFindsTypedFunctions) {
  EXPECT_EQ(LibraryFolder(), kBinFolder + "/");
  EXPECT_TRUE(LibraryPresent("TESTLIB32.DLL"));
  EXPECT_EQ(FindLibraryFile("TestLib32.dll"), kBinFolder + "/testlib32.so");

  DynamicLibrary library = DynamicLibrary::Load("TESTLIB32.DLL");
  ASSERT_TRUE(library.IsLoaded()) << library.Error();
  EXPECT_EQ(library.Error(), "");
  EXPECT_THAT(library.Path(), EndsWith("/testlib32.so"));

  // The symbol lookup cannot check a signature, so the type given here must match the library's
  // own definition.
  auto add = library.Function<int (*)(int, int)>("TestLibAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(library.Function<int (*)()>("NoSuchFunction"), nullptr);
  EXPECT_EQ(library.Symbol(nullptr), nullptr);
}

TEST_F(DynamicLibraryTest, UnloadsWhenDestroyedAndMovesOwnership) {
  const std::string path = kBinFolder + "/testlib32.so";
  {
    DynamicLibrary first = DynamicLibrary::Load("TESTLIB32.DLL");
    ASSERT_TRUE(first);
    // The source must end up empty, or both objects would close the same handle.
    DynamicLibrary second = std::move(first);
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_EQ(first.Function<int (*)(int, int)>("TestLibAdd"), nullptr);
    ASSERT_TRUE(second);
    EXPECT_NE(second.Function<const char* (*)()>("TestLibName"), nullptr);
    // RTLD_NOLOAD only finds a library that is already loaded. A hit still adds a reference, so it
    // has to be closed again, or the check after the block would find the library in memory.
    void* still_there = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still_there, nullptr);
    if (still_there != nullptr) ::dlclose(still_there);
  }
  EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(DynamicLibraryTest, AnAbsentLibraryIsNotInstalled) {
  EXPECT_FALSE(LibraryPresent("NOSUCH32.DLL"));
  EXPECT_EQ(FindLibraryFile("NOSUCH32.DLL"), "");
  DynamicLibrary library = DynamicLibrary::Load("NOSUCH32.DLL");
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_THAT(library.Error(), HasSubstr("nosuch32.so"));
  EXPECT_THAT(library.Error(), HasSubstr("not installed"));
  EXPECT_EQ(library.Function<int (*)()>("Anything"), nullptr);
  // With nothing loaded, unloading counts as success.
  EXPECT_TRUE(library.Unload());

  EXPECT_FALSE(DynamicLibrary::Load("").IsLoaded());
  EXPECT_FALSE(DynamicLibrary::Load(scratch_ + "/ABSENT.DLL").IsLoaded());
}

TEST_F(DynamicLibraryTest, ADamagedFileIsReportedNotLoaded) {
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before
  // the load.
  std::ofstream(scratch_ + "/broken32.so") << "this is not a shared object";
  SetLibraryFolder(scratch_);
  EXPECT_TRUE(LibraryPresent("BROKEN32.DLL"));  // the file is there...
  DynamicLibrary library = DynamicLibrary::Load("BROKEN32.DLL");
  EXPECT_FALSE(library.IsLoaded());  // ...but cannot be used
  EXPECT_THAT(library.Error(), HasSubstr("broken32.so"));
}

TEST_F(DynamicLibraryTest, TheLibraryFolderCanBeOverridden) {
  // The copy has a name the program folder lacks, so finding it proves which folder was searched.
  std::filesystem::copy_file(kBinFolder + "/testlib32.so", scratch_ + "/other32.so");
  EXPECT_FALSE(LibraryPresent("OTHER32.DLL"));

  ::setenv("QUARNO_LIBRARY_DIR", scratch_.c_str(), 1);
  EXPECT_EQ(LibraryFolder(), scratch_ + "/");
  DynamicLibrary from_environment = DynamicLibrary::Load("OTHER32.DLL");
  ASSERT_TRUE(from_environment) << from_environment.Error();
  EXPECT_EQ(from_environment.Path(), scratch_ + "/other32.so");

  // The setter wins over the environment; an empty folder restores the default.
  SetLibraryFolder(kBinFolder);
  EXPECT_FALSE(LibraryPresent("OTHER32.DLL"));
  EXPECT_TRUE(LibraryPresent("TESTLIB32.DLL"));
  // The variable is still set, so the default is now the scratch folder, not the program's.
  SetLibraryFolder("");
  EXPECT_EQ(LibraryFolder(), scratch_ + "/");
}

TEST_F(DynamicLibraryTest, FallsBackToTheSystemLibraryPath) {
  // The scratch folder is empty, so the library can come only from the system's search path; Path
  // then holds the bare name.
  SetLibraryFolder(scratch_);
  DynamicLibrary library = DynamicLibrary::Load("libm.so.6");
  ASSERT_TRUE(library) << library.Error();
  EXPECT_EQ(library.Path(), "libm.so.6");
  EXPECT_NE(library.Function<double (*)(double)>("cos"), nullptr);
  EXPECT_TRUE(LibraryPresent("LIBM.SO.6"));
}

// Jobs ask after the same optional libraries again and again; each answer must
// still be the library folder's as it is now, and the search path's.
TEST_F(DynamicLibraryTest, AskedAgainTheAnswerFollowsTheLibraryFolder) {
  SetLibraryFolder(scratch_);
  // The second round repeats the questions, so a remembered answer would be in place before the
  // file appears.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(LibraryPresent("LATE32.DLL")) << round;
    EXPECT_TRUE(LibraryPresent("LIBM.SO.6")) << round;
  }
  std::filesystem::copy_file(kBinFolder + "/testlib32.so", scratch_ + "/late32.so");
  EXPECT_TRUE(LibraryPresent("LATE32.DLL"));
  // The temporary object unloads at the end of this statement, before the file is removed.
  EXPECT_TRUE(DynamicLibrary::Load("LATE32.DLL").IsLoaded());
  std::filesystem::remove(scratch_ + "/late32.so");
  EXPECT_FALSE(LibraryPresent("LATE32.DLL"));
  EXPECT_THAT(DynamicLibrary::Load("LATE32.DLL").Error(), HasSubstr("not installed"));
}

}  // namespace
}  // namespace quarno
