#include "app/view_pane.hpp"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>

#include <QTest>
#include <gtest/gtest.h>

#include "app/web_view.hpp"
#include "platform/base/exceptions.hpp"
#include "shell/shell_thumb_thread.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/enhanced_metafile_builder.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"
#include "viewers/hex/hex_editor.hpp"
#include "viewers/text/code_edit.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

// Files of the suite's own folder, which goes when the program ends.
const testing::ScratchFolder& Folder() {
  static const testing::ScratchFolder folder("viewpane");
  return folder;
}

std::string Write(const std::string& name, const std::string& bytes) {
  testing::WriteFile(Folder() / name, bytes);
  return Folder() / name;
}

std::string WritePng(const std::string& name) {
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(Qt::red);
  image.save(QString::fromStdString(Folder() / name), "PNG");
  return Folder() / name;
}

class ViewPaneTest : public ::testing::Test {
 protected:
  testing::AppGuard guard;
  TViewPane pane;
};

TEST_F(ViewPaneTest, EachKindLandsOnItsPage) {
  pane.ViewFile(Write("README.TXT", "plain words\n"));
  EXPECT_EQ(pane.ActivePage(), "Text");
  EXPECT_EQ(pane.CodeEdit()->Lines().Count(), 1);
  EXPECT_TRUE(pane.CodeEdit()->ReadOnly());

  pane.ViewFile(WritePng("photo.PNG"));
  EXPECT_EQ(pane.ActivePage(), "Picture");
  ASSERT_FALSE(pane.Image()->pixmap().isNull());
  EXPECT_EQ(pane.Image()->pixmap().width(), 7);

  pane.ViewFile(Write("tool.bin", std::string("\x7f" "ELF\0\0\0\1rest", 12)));
  EXPECT_EQ(pane.ActivePage(), "Hexa");
  EXPECT_EQ(pane.HexEditor()->DataSize(), 12);

  pane.ViewFile(Write("page.htm", "<html><body><b>Bold</b></body></html>"));
  EXPECT_EQ(pane.ActivePage(), "WebBrowser");
  EXPECT_FALSE(pane.WebBrowser().ShowsFallback());

  pane.ViewFile(Write("sheet.xls", std::string("\xd0\xcf\x11\xe0\0\0", 6)));
  EXPECT_EQ(pane.ActivePage(), "WebBrowser");
  EXPECT_TRUE(pane.WebBrowser().ShowsFallback());
}

TEST_F(ViewPaneTest, TextPagePicksTheHighlighterByExtensionOnlyFromTheTextTable) {
  EXPECT_EQ(pane.Highlighters().Count(), 11);
  struct Case {
    const char* name;
    const char* language;  // "" for none
  };
  for (const Case& c : {Case{"unit1.PAS", "ObjectPascal"}, Case{"main.cpp", "C++"}, Case{"x.h", "C++"},
                        Case{"setup.iss", "INI files"}, Case{"notes.txt", ""}, Case{"README", ""}}) {
    pane.ViewFile(Write(c.name, "begin end.\n"));
    const auto* highlighter = pane.CodeEdit()->Model().Highlighter();
    EXPECT_EQ(highlighter ? highlighter->LanguageName() : "", c.language) << c.name;
  }
}

TEST_F(ViewPaneTest, AFormFileIsShownAsText) {
  pane.ViewFile(Write("Unit1.DFM", "object Form1: TForm1\n  Caption = 'Main'\nend\n"));
  EXPECT_EQ(pane.ActivePage(), "Text");
  ASSERT_NE(pane.CodeEdit()->Model().Highlighter(), nullptr);
  EXPECT_EQ(pane.CodeEdit()->Model().Highlighter()->LanguageName(), "Form definitions");
  EXPECT_TRUE(pane.CodeEdit()->Text().startsWith("object Form1: TForm1"));
}

TEST_F(ViewPaneTest, BookmarkKeysWorkInTheReadOnlyViewer) {
  pane.ViewFile(Write("notes.txt", "one\ntwo\nthree\n"));
  TCodeEdit& edit = *pane.CodeEdit();
  QTest::keyClick(edit.viewport(), Qt::Key_Down);
  QTest::keyClick(edit.viewport(), Qt::Key_Down);
  QTest::keyClick(edit.viewport(), Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(edit.viewport(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(edit.viewport(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(edit.Model().CaretPos().Line, 3);
}

TEST_F(ViewPaneTest, SelectAllAndCopyTakeEveryCharacterOfLongLines) {
  // Lines of 6,000 and 2,000 characters, then one as long as the editor allows.
  const std::string long_line(6000, 'x'), middle(2000, 'y'), longest(32766, 'z');
  for (const std::string& text : {long_line + "\nshort\n" + middle, "a\n" + longest}) {
    pane.ViewFile(Write("long.txt", text));
    TCodeEdit& edit = *pane.CodeEdit();
    QApplication::clipboard()->clear();
    QTest::keyClick(edit.viewport(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit.viewport(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    const QString expected = QString::fromStdString(text).replace("\n", "\r\n");
    EXPECT_EQ(copied.size(), expected.size());
    EXPECT_TRUE(copied == expected);  // not printed: tens of thousands of characters
    // The end of the longest line can be reached and scrolled to.
    QTest::keyClick(edit.viewport(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(edit.viewport(), Qt::Key_End);
    const int length = int(text.find('\n'));
    EXPECT_EQ(edit.Model().CaretPos().Column, length + 1);
    EXPECT_GE(edit.Model().LeftCol() + edit.Model().VisibleCols(), length);
  }
  // A file of short lines keeps the editor's own width.
  pane.ViewFile(Write("short.txt", "abc\n"));
  EXPECT_EQ(pane.CodeEdit()->Model().MaxLeftChar(), 1024);
}

TEST_F(ViewPaneTest, FilePaneThumbnailsReadEveryKindThePicturePageReads) {
  // Pictures made by the peer tools, of kinds the toolkit has no reader for.
  std::string pixels;
  for (int i = 0; i < 64; ++i) pixels += std::string("\xFF\0\0", 3);
  const std::string ppm = Write("red.ppm", "P6 8 8 255\n" + pixels);
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(Qt::blue);
  const struct {
    const char* name;
    std::string make;  // "" for the portable map itself
  } kinds[] = {{"red.ppm", ""}, {"red.tga", "ppmtotga"}, {"red.pcx", "ppmtopcx -8bit"}, {"red.sgi", "pnmtosgi"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string picture = Folder() / kind.name;
    if (!kind.make.empty()) {
      const std::string command = kind.make + " '" + ppm + "' >'" + picture + "' 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    const QImage thumb = MakeThumbnail(picture, icon, QSize(60, 80), {});
    EXPECT_EQ(thumb.pixel(30, 40) & 0xFFFFFF, 0xFF0000u);  // the picture, not the icon
  }
  // Enhanced metafiles are drawn for their thumbnail and on the picture page.
  // 5 x 2.5 inches: 360 x 179 pixels at 72 dots per inch.
  test::EnhancedMetafileBuilder emf(127, 63);
  emf.NoPen().Brush(0x0000FF, 1).Rectangle(0, 0, 635, 630).Brush(0xFF0000, 2).Ellipse(635, 0, 1270, 630);
  const auto emf_bytes = emf.Build();
  const std::string shapes = Write("shapes.emf", std::string(emf_bytes.begin(), emf_bytes.end()));
  const QImage emf_thumb = MakeThumbnail(shapes, icon, QSize(60, 80), {});
  EXPECT_EQ(emf_thumb.pixel(15, 40) & 0xFFFFFF, 0xFF0000u);  // the square
  EXPECT_EQ(emf_thumb.pixel(45, 40) & 0xFFFFFF, 0x0000FFu);  // the disc
  pane.ViewFile(shapes);
  EXPECT_EQ(pane.ActivePage(), "Picture");
  ASSERT_FALSE(pane.Image()->pixmap().isNull());
  const QImage shown = pane.Image()->pixmap().toImage();
  EXPECT_EQ(shown.size(), QSize(360, 179));
  EXPECT_EQ(shown.pixel(270, 90) & 0xFFFFFF, 0x0000FFu);
  // A kind the registry does not know gets the icon.
  const QImage other = MakeThumbnail(Write("notes.xyz", "text"), icon, QSize(60, 80), {});
  EXPECT_EQ(other.pixel(30, 40) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ViewPaneTest, AFileThatFailsEmptiesEveryPageAndShowsItsOwn) {
  std::string png_bytes;
  {
    const std::string png = WritePng("real.png");
    png_bytes = testing::ReadFile(png);
  }
  struct Case {
    std::string file;
    const char* page;
  };
  const Case cases[] = {
      {"/nonexistent/quarno/blob", "Text"},  // no page of its own: the one on show is emptied
      {Write("broken.png", "not a picture"), "Picture"},
      // A picture of another kind under a Targa name is no Targa picture, even
      // though some reader could make a picture of it.
      {Write("disguised.tga", png_bytes), "Picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    pane.ViewFile(WritePng("before.png"));
    pane.ViewFile(Write("before.bin", std::string("\0\1\2\3", 4)));
    pane.ViewFile(Write("before.txt", "the file before"));
    EXPECT_THROW(pane.ViewFile(c.file), Exception);
    EXPECT_EQ(pane.ActivePage(), c.page);
    EXPECT_TRUE(pane.Image()->pixmap().isNull());
    EXPECT_EQ(pane.CodeEdit()->Text(), "");
    EXPECT_EQ(pane.HexEditor()->DataSize(), 0);
  }
}

}  // namespace
}  // namespace quarno
