/*
 * Checks the path each special-folder function returns for a given environment and user-dirs.dirs
 * file. The fixture first points HOME at a scratch folder and clears the variables that could
 * override the defaults, so results do not depend on the account running the test. Changes go
 * through Set and Unset, which note the earlier value first, and TearDown puts the noted values
 * back. Folder paths end in a slash, which is why names are appended to home_ directly.
 */
#include "platform/base/special_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class SpecialFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set("HOME", home_);
    for (const char* v : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME",
                          "XDG_DATA_HOME", "TMPDIR"})
      Unset(v);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value.first) ::setenv(name.c_str(), value.second.c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void Remember(const std::string& name) {
    // Keeps the first value only. TMPDIR is set twice in one test below, and a later call would
    // otherwise save the test's own value as the old one.
    if (saved_.count(name)) return;
    const char* v = std::getenv(name.c_str());
    // The flag tells an unset variable from one set to an empty text, so TearDown can unset the
    // first and restore the second.
    saved_[name] = {v != nullptr, v ? v : ""};
  }
  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }

  testing::ScratchFolder scratch_{"special-"};
  // Must stay after scratch_: members are initialised in declaration order, and this one reads the
  // folder's path.
  std::string home_ = scratch_.Path();
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST_F(SpecialFoldersTest, ProgramFolderIsWhereThisProgramLies) {
  fs::path expected = fs::canonical(QUARNO_BIN_DIR);
  EXPECT_EQ(ProgramFolder(), expected.string() + "/");
}

TEST_F(SpecialFoldersTest, DesktopAndDocumentsFromXdg) {
  // Nothing configured: folders under home.
  EXPECT_EQ(DesktopFolder(), home_ + "Desktop/");
  EXPECT_EQ(DocumentsFolder(), home_ + "Documents/");

  // user-dirs.dirs, with $HOME, quotes, comments and an escaped quote.
  fs::create_directories(home_ + ".config");
  std::ofstream(home_ + ".config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\n"
      << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      << "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"\n";
  EXPECT_EQ(DesktopFolder(), home_ + "Schreibtisch/");
  EXPECT_EQ(DocumentsFolder(), "/data/My \"Docs\"/");
  EXPECT_EQ(SpecialFolderPath(CSIDL_DESKTOPDIRECTORY), home_ + "Schreibtisch/");
  EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), "/data/My \"Docs\"/");

  // XDG_CONFIG_HOME moves the file; the variable itself wins over the file.
  Set("XDG_CONFIG_HOME", home_ + "elsewhere");
  // There is no user-dirs.dirs under elsewhere, so the entry in .config is no longer read and the
  // default returns.
  EXPECT_EQ(DesktopFolder(), home_ + "Desktop/");
  Set("XDG_DESKTOP_DIR", "/srv/desk");
  EXPECT_EQ(DesktopFolder(), "/srv/desk/");
}

TEST_F(SpecialFoldersTest, TempWindowsAndRoot) {
  EXPECT_EQ(TempFolder(), "/tmp/");
  Set("TMPDIR", home_);
  EXPECT_EQ(TempFolder(), home_);
  Set("TMPDIR", home_ + "missing");  // unusable: fall back
  EXPECT_EQ(TempFolder(), "/tmp/");

  EXPECT_EQ(WindowsFolder(), home_ + ".local/share/quarno/");
  Set("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(WindowsFolder(), "/xdg/data/quarno/");
  EXPECT_EQ(SpecialFolderPath(CSIDL_WINDOWS), "/xdg/data/quarno/");
  EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAMS), "/xdg/data/applications/");
  // A relative path is passed over, so the result is the same as with the variable unset.
  Set("XDG_DATA_HOME", "relative/ignored");
  EXPECT_EQ(WindowsFolder(), home_ + ".local/share/quarno/");

  EXPECT_EQ(DriveRoot(), "/");
  EXPECT_EQ(HomeFolder(), home_);
  EXPECT_EQ(SpecialFolderPath(0x7777), "");
}

}  // namespace
}  // namespace quarno
