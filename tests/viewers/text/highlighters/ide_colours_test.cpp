// Colours taken from a development environment's settings: versions listed
// from the local machine, every attribute loaded or none changed.

#include <gtest/gtest.h>

#include "platform/base/registry.hpp"
#include "tests/support/scratch_folder.hpp"
#include "viewers/text/highlighters/ide_colours.hpp"
#include "viewers/text/highlighters/pascal_highlighter.hpp"

namespace quarno {
namespace {

class IdeColours : public ::testing::Test {
 protected:
  // One entry of the new layout: colour indexes and "True"/"False" flags.
  void WriteEntry(const std::string& entry, int foreground, bool bold) {
    registry_.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry_.OpenKey("\\Software\\Ide\\6.0\\Editor\\Highlight\\" + entry, true));
    registry_.WriteInteger("Foreground Color", foreground);
    registry_.WriteInteger("Background Color", 15);
    for (const char* flag : {"Italic", "Underline", "Default Foreground", "Default Background"}) {
      registry_.WriteString(flag, "False");
    }
    registry_.WriteString("Bold", bold ? "True" : "False");
    registry_.CloseKey();
  }

  testing::ScratchFolder folder_{"ide-colours-"};
  TRegistry registry_{folder_.Bare()};
};

TEST_F(IdeColours, LoadsAllOrNothing) {
  // The machine-wide branch has no store here: no environment is installed.
  std::vector<std::string> versions{"kept"};
  ListIdeVersions(registry_, "Software\\Ide", versions);
  EXPECT_EQ(versions, std::vector<std::string>{"kept"});
  TCodePasHighlighter pascal;
  EXPECT_FALSE(pascal.ApplyUserSetting(0));

  TCodePasHighlighter h;
  WriteEntry("Comment", 4, false);   // navy
  WriteEntry("Reserved word", 9, true);  // red
  // The second item is missing: nothing changes.
  EXPECT_FALSE(LoadIdeColours(registry_, h, "Software\\Ide", "6.0", false,
                              {{"Comment", "Comment"}, {"String", "string"}}));
  EXPECT_EQ(h.CommentAttri()->Foreground(), clNone);
  EXPECT_EQ(h.CommentAttri()->Style(), fsItalic);
  ASSERT_TRUE(LoadIdeColours(registry_, h, "Software\\Ide", "6.0", false,
                             {{"Comment", "Comment"}, {"Reserved word", "Reserved word"}}));
  EXPECT_EQ(h.CommentAttri()->Foreground(), clNavy);
  EXPECT_EQ(h.CommentAttri()->Background(), clWhite);
  EXPECT_EQ(h.CommentAttri()->Style(), 0);
  EXPECT_EQ(h.AttributeByName("Reserved word")->Foreground(), clRed);
  EXPECT_EQ(h.AttributeByName("Reserved word")->Style(), fsBold);
}

}  // namespace
}  // namespace quarno
