// Text through the drop components: what a source with a text offers, and
// what a target reads back from our clipboard and from another program's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "shell/drop_source.hpp"
#include "shell/drop_target.hpp"
#include "shell/text_formats.hpp"
#include "shell/virtual_file_formats.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

class TextSource : public TCustomDropMultiSource {
 public:
  TextSource() : text(this) {}
  TTextDataFormat text;
};

class TextTarget : public TCustomDropMultiTarget {
 public:
  TextTarget() : text(this) {
    DragTypes = DragTypeBit(dtCopy) | DragTypeBit(dtMove);
    OnDrop = [this](std::uint32_t, QPoint, std::uint32_t&) { dropped = text.Text(); };
  }
  TTextDataFormat text;
  std::string dropped;
};

std::vector<std::string> OfferedNames(ole::IDataObject& data) {
  std::shared_ptr<ole::IEnumFORMATETC> formats;
  std::vector<std::string> names;
  if (data.EnumFormatEtc(ole::DATADIR_GET, formats) != ole::S_OK) return names;
  ole::FORMATETC f;
  std::uint32_t got = 0;
  while (formats->Next(1, &f, &got) == ole::S_OK && got == 1) {
    names.push_back(f.cfFormat == ole::CF_TEXT ? "CF_TEXT" : ole::GetClipboardFormatName(f.cfFormat));
  }
  return names;
}

std::string Get(ole::IDataObject& data, std::uint16_t format) {
  ole::FORMATETC request;
  request.cfFormat = format;
  request.tymed = ole::TYMED_HGLOBAL;
  ole::STGMEDIUM medium;
  if (data.GetData(request, medium) != ole::S_OK || !medium.hGlobal) return "<none>";
  return std::string(medium.hGlobal->begin(), medium.hGlobal->end());
}

// A text goes out as text, as the contents of one file, and as that one
// file "Text scrap.txt" for targets that take files only.
TEST(TextFormats, ATextIsOfferedAsTextAndAsOneTextScrapFile) {
  auto source = std::make_shared<TextSource>();
  const std::vector<std::string> offered = OfferedNames(*source);
  for (const char* name : {"CF_TEXT", "FileContents", "FileGroupDescriptorW", "FileGroupDescriptor"}) {
    EXPECT_NE(std::find(offered.begin(), offered.end(), std::string(name)), offered.end()) << name;
  }
  EXPECT_EQ(Get(*source, ole::CF_TEXT), "<none>");  // nothing yet
  source->text.SetText("two\nlines");

  EXPECT_EQ(Get(*source, ole::CF_TEXT), std::string("two\nlines\0", 10));
  EXPECT_EQ(Get(*source, ole::RegisterClipboardFormat("FileContents")), std::string("two\nlines\0", 10));
  struct Case {
    const char* format;
    bool wide;
    std::size_t record;
  } cases[] = {{"FileGroupDescriptor", false, 332}, {"FileGroupDescriptorW", true, 592}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string block = Get(*source, ole::RegisterClipboardFormat(c.format));
    ASSERT_EQ(block.size(), 4 + c.record);
    EXPECT_EQ(block.substr(0, 4), std::string("\1\0\0\0", 4));
    EXPECT_EQ(block.substr(4, 72), std::string(72, '\0'));  // no flags, sizes or times
    TFileGroupDescriptorClipboardFormat read(c.wide);
    ole::STGMEDIUM medium = ole::GlobalMedium(ole::GlobalMemory(block.begin(), block.end()));
    ASSERT_TRUE(read.ReadMedium(medium));
    ASSERT_EQ(read.Descriptors().size(), 1u);
    EXPECT_EQ(DescriptorName(read.Descriptors()[0]), "Text scrap.txt");
  }
}

// Copied to the clipboard, the text is read back by a paste, by another
// program as text/plain, and a text another program copied pastes as text.
TEST(TextFormats, CopiedTextIsReadBackAndOtherProgramsTextPastes) {
  auto source = std::make_shared<TextSource>();
  source->text.SetText("caf\xc3\xa9 au lait");
  ASSERT_TRUE(source->CopyToOleClipboard());
  TextTarget target;
  EXPECT_EQ(target.PasteFromOleClipboard(), ole::DROPEFFECT_COPY);
  EXPECT_EQ(target.dropped, "caf\xc3\xa9 au lait");

  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("text/plain"));
  EXPECT_TRUE(mime->hasFormat("application/x-quarno-cf;name=FileGroupDescriptor"));
  EXPECT_EQ(mime->text().toStdString(), "caf\xc3\xa9 au lait");

  QApplication::clipboard()->setText(QString::fromUtf8("from elsewhere"));
  target.dropped.clear();
  target.PasteFromOleClipboard();
  EXPECT_EQ(target.dropped, "from elsewhere");
  ole::OleSetClipboard(nullptr);
}

}  // namespace
}  // namespace quarno
