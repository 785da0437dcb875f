// The program's start: what the window knows before the user does anything.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/main_form.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::MainFormTest;
using testing::WriteFile;

// An archiver described by a definition file in the settings folder's
// "archivers" folder: its archives open in the window from the first start.
TEST_F(MainFormTest, DefinitionFilesInTheSettingsFolderAreKnownAtStart) {
  const std::string archivers = settings_.File("archivers/");
  EXPECT_EQ(ArchiverDefinitionsFolder(), archivers);
  std::filesystem::create_directories(archivers);
  const std::string program = work_ + "qarc.sh";
  ASSERT_TRUE(WriteFile(program,
                        "#!/bin/sh\n"
                        "echo 'header line'\n"
                        "echo 'docs/readme.txt     1000      250'\n"
                        "echo 'top.txt              400      400'\n"
                        "echo 'footer line'\n"));
  ::chmod(program.c_str(), 0755);
  ASSERT_TRUE(WriteFile(archivers + "QQ.INI",
                        "[Features]\nLIST=1\nEXTRACT=1\n"
                        "[Commands]\nLIST=%EXEPATH% l %ARCHIVE-NAME%%ARCHIVE-EXT%\n"
                        "[Paths]\nEXEPATH=" + program +
                            "\n[List]\nLINESTART=1\nLINESTOP=-1\nFILENAME-START=1\n"
                            "FILENAME-STOP=20\nFILESIZE-START=20\nFILESIZE-STOP=26\n"
                            "FILEPACKEDSIZE-START=27\nFILEPACKEDSIZE-STOP=35\n"));
  const std::string archive = work_ + "box.qq";
  ASSERT_TRUE(WriteFile(archive, "anything"));

  auto window = Started(archive);
  EXPECT_EQ(window->ArkDir1().GetArchiveType(archive), _Ext);
  ASSERT_TRUE(window->ArchiveMode());
  TArkListView* list = window->ArkListView1();
  ASSERT_EQ(list->RowCount(), 2);
  EXPECT_EQ(list->CellText(0, TArkListView::kNameColumn), "readme.txt");
  EXPECT_EQ(list->CellText(1, TArkListView::kNameColumn), "top.txt");
}

}  // namespace
}  // namespace quarno
