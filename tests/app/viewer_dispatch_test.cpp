/*
 * Checks how a file name and its first bytes decide the page a viewer opens on. The extension
 * tables and the extension parser are tested alone, then the binary probe, then ChooseViewPage,
 * whose results rest on all of them. Files are written to a scratch folder because the probe and
 * the page choice take a path, not bytes.
 */
#include "app/viewer_dispatch.hpp"

#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

// A file of the suite's own folder, which goes when the program ends.
std::string WriteSample(const std::string& name, const std::string& bytes) {
  // Static, so the folder is made on the first call and the returned paths stay valid across
  // tests.
  static const testing::ScratchFolder folder("dispatch");
  testing::WriteFile(folder / name, bytes);
  return folder / name;
}

TEST(ViewerDispatch, TablesHoldTheirEntries) {
  EXPECT_EQ(WebPageExtensions().size(), 19u);
  EXPECT_EQ(PictureExtensions().size(), 38u);
  // Indexes count from 0, so 36 and 37 are the last two of the 38 entries.
  EXPECT_EQ(StringIndex(".emf", PictureExtensions()), 36);
  EXPECT_EQ(StringIndex(".wmf", PictureExtensions()), 37);
  EXPECT_EQ(TextExtensions().size(), 33u);
  EXPECT_EQ(StringIndex(".INC", TextExtensions()), 18);  // the first of the two
  EXPECT_EQ(StringIndex(".zip", TextExtensions()), -1);
}

TEST(ViewerDispatch, ExtensionIsTakenFromTheNamePartAndLowerCased) {
  EXPECT_EQ(ViewExtension("/a/README.TXT"), ".txt");
  // The only dot belongs to the folder, so the name has no extension.
  EXPECT_EQ(ViewExtension("/a.b/file"), "");
  EXPECT_EQ(ViewExtension("x.tar.GZ"), ".gz");
}

TEST(ViewerDispatch, IsBinaryFileLooksAtAllButTheLastByteRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool binary;
  };
  // With 999 letters in front, a NUL lands on byte 1000, the last one read and so the one not
  // looked at.
  const std::string k999(999, 'a');
  const Case cases[] = {
      {"empty", "", false},
      {"plain text", "hello\nworld\n", false},
      {"NUL first", std::string("\0abc", 4), true},
      {"only NUL is the last byte of a short file", std::string("abc\0", 4), false},
      {"a single NUL", std::string("\0", 1), false},
      {"NUL as the 999th byte", std::string(998, 'a') + std::string("\0b", 2), true},
      {"NUL exactly the 1000th byte", k999 + std::string("\0", 1), false},
      {"NUL beyond the 1000 bytes read", k999 + "a" + std::string("\0", 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBinaryFile(WriteSample("probe.dat", c.bytes)), c.binary) << c.what;
  }
  EXPECT_THROW(IsBinaryFile("/nonexistent/quarno/file"), EInOutError);
}

TEST(ViewerDispatch, ChoosesThePageByTableThenByContent) {
  const std::string text = "some words";
  // The explicit length keeps the NULs, where a plain literal would end at "MZ". The first NUL is
  // byte 3 of 9, well before the ignored last byte.
  const std::string binary = std::string("MZ\0\0\x90", 5) + "rest";
  struct Case {
    const char* name;
    std::string bytes;
    TViewPage page;
    bool highlight;
  };
  const Case cases[] = {
      {"README.TXT", text, TViewPage::kText, true},
      {"photo.JPG", text, TViewPage::kPicture, false},
      {"anim.gif", binary, TViewPage::kWebBrowser, false},  // web table first
      {"page.HTM", text, TViewPage::kWebBrowser, false},
      {"main.cpp", binary, TViewPage::kText, true},  // the table wins over content
      {"letter.doc", binary, TViewPage::kWebBrowser, false},
      {"notes.doc", text, TViewPage::kText, false},
      {"tool.exe", binary, TViewPage::kHexa, false},
      {"LICENSE", text, TViewPage::kText, false},
      {"empty.bin", "", TViewPage::kText, false},
  };
  // The two .doc cases differ only in content: binary goes to the web page, text to the text page
  // without highlighting.
  for (const Case& c : cases) {
    const TViewChoice choice = ChooseViewPage(WriteSample(c.name, c.bytes));
    EXPECT_EQ(choice.page, c.page) << c.name;
    EXPECT_EQ(choice.highlight, c.highlight) << c.name;
  }
}

}  // namespace
}  // namespace quarno
