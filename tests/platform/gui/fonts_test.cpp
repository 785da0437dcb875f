/*
 * Checks how design font names are replaced by DejaVu families, how a font's point size and pixel
 * height convert into each other, and how MinimizeName shortens a path to a pixel width. Heights
 * and text widths depend on the screen metrics and the text measurer of the current GuiServices,
 * so those tests set up a ScopedGuiServices first.
 */
#include "platform/gui/fonts.hpp"

#include <QFontInfo>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

TEST(FontsTest, DesignNamesMapToDejaVu) {
  const std::pair<const char*, const char*> cases[] = {
      {"MS Sans Serif", "DejaVu Sans"}, {"ms sans serif", "DejaVu Sans"},
      {"Tahoma", "DejaVu Sans"},        {"Courier New", "DejaVu Sans Mono"},
      {"Times New Roman", "DejaVu Serif"}, {"DejaVu Sans", "DejaVu Sans"},
      {"Unknown Face", "Unknown Face"}};
  for (const auto& [name, family] : cases) EXPECT_EQ(SubstituteFontName(name), family) << name;
}

TEST(FontsTest, QtDrawsDesignFontsWithTheSubstitute) {
  TFont font;
  font.Name = "Courier New";
  font.Size = 10;
  font.Style = fsBold | fsUnderline;
  const QFont q = ToQFont(font);
  // The QFont keeps the design name and only the resolved font is the substitute, which is why
  // FromQFont can give "Courier New" back.
  EXPECT_EQ(q.family(), "Courier New");
  EXPECT_EQ(QFontInfo(q).family(), "DejaVu Sans Mono");
  EXPECT_TRUE(q.bold());
  EXPECT_TRUE(q.underline());
  EXPECT_FALSE(q.italic());
  const TFont back = FromQFont(q);
  EXPECT_EQ(back.Name, "Courier New");
  EXPECT_EQ(back.Size, 10);
  EXPECT_EQ(back.Style, fsBold | fsUnderline);
}

TEST(FontsTest, HeightFollowsTheScreenDpi) {
  TFont font;
  font.Size = 8;
  {
    ScopedGuiServices services;
    // At 96 DPI, 8 * 96 / 72 = 10.67 rounds to 11, and a height of 16 goes back to 16 * 72 / 96 =
    // 12 points.
    EXPECT_EQ(font.Height(), -11);
    font.SetHeight(-16);
    EXPECT_EQ(font.Size, 12);
  }
  ScopedGuiServices services(GuiServices{.screen = std::make_shared<FixedScreenMetrics>(1024, 768, 120)});
  font.Size = 8;
  // The same size at 120 DPI: 8 * 120 / 72 = 13.33, so 13.
  EXPECT_EQ(font.Height(), -13);
}

}  // namespace
}  // namespace quarno

#include "platform/gui/minimize_name.hpp"

namespace quarno {
namespace {

TEST(MinimizeNameTest, FoldersGiveWayFromTheLeft) {
  ScopedGuiServices services;  // 6 pixels a character
  const std::string path = "/home/user/archives/backup.zip";  // 30 characters
  struct Case {
    int max_chars;
    const char* expected;
  };
  // With room for 25, the 29-character form is too long and "user" goes too, leaving 24
  // characters. With room for 14 even "/.../backup.zip" is one too long, so the leading slash is
  // dropped.
  const Case cases[] = {
      {30, "/home/user/archives/backup.zip"},
      {29, "/.../user/archives/backup.zip"},
      {25, "/.../archives/backup.zip"},
      {20, "/.../backup.zip"},
      {14, ".../backup.zip"},
      {11, "backup.zip"},
      {3, "backup.zip"},  // the name is never cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinimizeName(path, TFont{}, c.max_chars * 6), c.expected) << c.max_chars;
  }
  // ".../dir/file.txt" would need 16 characters, one more than fits.
  EXPECT_EQ(MinimizeName("relative/dir/file.txt", TFont{}, 15 * 6), ".../file.txt");
  EXPECT_EQ(MinimizeName("file.txt", TFont{}, 6), "file.txt");
}

}  // namespace
}  // namespace quarno
