// Virtual files: descriptor blocks in both widths (and broken ones from
// other programs), and files whose contents a source makes on request, copied
// through the clipboard and read back by a target.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "shell/drop_source.hpp"
#include "shell/drop_target.hpp"
#include "shell/virtual_file_formats.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

// A descriptor block as another program would send it: `count` in the first
// word, then one record of the width per name.
std::vector<std::uint8_t> Block(std::uint32_t count, const std::vector<std::string>& names, bool wide) {
  const std::size_t record = wide ? kFileDescriptorWSize : kFileDescriptorSize;
  std::vector<std::uint8_t> block(4 + names.size() * record, 0);
  std::memcpy(block.data(), &count, 4);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint8_t* name = block.data() + 4 + i * record + kDescriptorNameOffset;
    for (std::size_t c = 0; c < names[i].size() && c < kDescriptorNameLength; ++c) {
      if (wide) name[2 * c] = static_cast<std::uint8_t>(names[i][c]);
      else name[c] = static_cast<std::uint8_t>(names[i][c]);
    }
  }
  return block;
}

TEST(VirtualFileFormats, DescriptorBlocksAreReadOnlyWhenTheirCountFitsTheirSize) {
  const std::string longest(kDescriptorNameLength, 'n');  // no terminator inside the field
  struct Case {
    const char* what;
    bool wide;
    std::vector<std::uint8_t> block;
    bool read;
    std::vector<std::string> names;
  } cases[] = {
      {"8-bit", false, Block(2, {"a.txt", "sub\\b.txt"}, false), true, {"a.txt", "sub\\b.txt"}},
      {"wide", true, Block(2, {"a.txt", "b.txt"}, true), true, {"a.txt", "b.txt"}},
      {"name filling its field", false, Block(1, {longest}, false), true, {longest}},
      {"count above the records", false, Block(3, {"a", "b"}, false), false, {}},
      {"count below the records", false, Block(1, {"a", "b"}, false), false, {}},
      {"huge count", true, Block(0xFFFFFFFFu, {"a"}, true), false, {}},
      {"8-bit block read as wide", true, Block(1, {"a"}, false), false, {}},
      {"no count at all", false, {1, 0}, false, {}},
      {"no records", false, Block(0, {}, false), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileGroupDescriptorClipboardFormat format(c.wide);
    ole::STGMEDIUM medium = ole::GlobalMedium(c.block);
    EXPECT_EQ(format.ReadMedium(medium), c.read);
    std::vector<std::string> names;
    for (const TFileDescriptor& d : format.Descriptors()) names.push_back(DescriptorName(d));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(format.HasData(), !c.names.empty());
  }
}

class VirtualFileSource : public TCustomDropMultiSource {
 public:
  VirtualFileSource() : files(this) {}
  TVirtualFileStreamDataFormat files;
};

class ContentsTarget : public TCustomDropMultiTarget {
 public:
  ContentsTarget() : files(this), contents(this) {
    OnDrop = [this](std::uint32_t, QPoint, std::uint32_t&) {
      names = files.FileNames();
      for (const TNamedStream& s : contents.Streams()) {
        got.emplace_back(s.name, std::string(s.stream->Bytes().begin(), s.stream->Bytes().end()));
      }
    };
  }
  TVirtualFileStreamDataFormat files;
  TDataStreamDataFormat contents;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> got;
};

std::shared_ptr<ole::IStream> StreamOf(const std::string& text) {
  return std::make_shared<ole::MemoryStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Copied files that exist only in the source: the target gets every name
// and, asking once per file, every file's contents.
TEST(VirtualFileFormats, CopiedVirtualFilesAreReadBackNameByNameAndFileByFile) {
  auto source = std::make_shared<VirtualFileSource>();
  source->files.SetFileNames({"readme.txt", "data/blob.bin"});
  ole::FORMATETC descriptor{ole::RegisterClipboardFormat("FileGroupDescriptor"), nullptr, ole::DVASPECT_CONTENT, -1,
                            ole::TYMED_HGLOBAL};
  ole::STGMEDIUM medium;
  // Without anything to make the contents there are no files to offer.
  EXPECT_NE(source->GetData(descriptor, medium), ole::S_OK);

  std::vector<int> asked;
  source->files.SetOnProvideStream([&asked](int index, std::shared_ptr<ole::IStream>& stream) {
    asked.push_back(index);
    stream = StreamOf(index == 0 ? "read me" : std::string("\0\1\2", 3));
  });
  ASSERT_TRUE(source->CopyToOleClipboard());
  ContentsTarget target;
  target.PasteFromOleClipboard();
  EXPECT_EQ(target.names, (std::vector<std::string>{"readme.txt", "data/blob.bin"}));
  EXPECT_EQ(target.got, (std::vector<std::pair<std::string, std::string>>{
                            {"readme.txt", "read me"}, {"data/blob.bin", std::string("\0\1\2", 3)}}));
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));

  // Contents are made for one file at a time: a request for no file in
  // particular gets nothing.
  ole::FORMATETC contents{ole::RegisterClipboardFormat("FileContents"), nullptr, ole::DVASPECT_CONTENT, -1,
                          ole::TYMED_ISTREAM};
  EXPECT_NE(source->GetData(contents, medium), ole::S_OK);
  ole::OleSetClipboard(nullptr);
}

}  // namespace
}  // namespace quarno
