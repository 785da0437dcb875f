/*
 * Pins down the rules that clipboard data follows: how formats are numbered and enumerated, how
 * they map to MIME types and back, how file lists are packed into URI lists and drop blocks, and
 * how streams and media are copied. Most checks make a round trip, then feed the reverse step
 * damaged or foreign input. Registered formats live in a table shared by the whole process, so the
 * tests that register names share that state.
 */
#include <gtest/gtest.h>

#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/format_enumerator.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/ole/ole_types.hpp"

namespace quarno::ole {
namespace {

TEST(ClipboardFormats, RegisteredInOrderFromC000) {
  std::uint16_t a = RegisterClipboardFormat("Quarno Test A");
  std::uint16_t b = RegisterClipboardFormat("Quarno Test B");
  EXPECT_GE(a, 0xC000);
  // Adjacent numbers rely on both names being new to the shared table and on nothing being
  // registered between the two calls.
  EXPECT_EQ(b, a + 1);
  // Lookup ignores case, so this finds the existing entry and takes up no new number.
  EXPECT_EQ(RegisterClipboardFormat("quarno test a"), a);
  EXPECT_EQ(GetClipboardFormatName(b), "Quarno Test B");
  EXPECT_EQ(GetClipboardFormatName(CF_HDROP), "");
  EXPECT_EQ(GetClipboardFormatName(0xFFFF), "");
  // Registered numbers start at 0xC000, which leaves 0 free to mean failure.
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
}

TEST(FormatEnumerator, NextSkipResetClone) {
  std::vector<FORMATETC> list = {{1}, {15}, {0xC000}};
  FormatEnumerator e(list);
  FORMATETC out[4];
  std::uint32_t got = 0;
  EXPECT_EQ(e.Next(2, out, &got), S_OK);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(out[1].cfFormat, 15);
  std::shared_ptr<IEnumFORMATETC> copy;
  // The clone is taken with the cursor at index 2, so its next element is the third one, however
  // far the original moves afterwards.
  ASSERT_EQ(e.Clone(copy), S_OK);
  // One of three elements is left; a short read still delivers it and reports the shortfall
  // through S_FALSE and the count.
  EXPECT_EQ(e.Next(4, out, &got), S_FALSE);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(out[0].cfFormat, 0xC000);
  EXPECT_EQ(copy->Next(1, out, nullptr), S_OK);  // the clone kept its place
  EXPECT_EQ(out[0].cfFormat, 0xC000);
  EXPECT_EQ(e.Reset(), S_OK);
  EXPECT_EQ(e.Skip(2), S_OK);
  // Skipping past the end returns S_FALSE but still uses up the last element, which is why the
  // following Next delivers none.
  EXPECT_EQ(e.Skip(5), S_FALSE);
  EXPECT_EQ(e.Next(1, out, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
}

TEST(MimeMapping, FormatsAndUriListsKeepRawBytes) {
  EXPECT_EQ(MimeTypeOfFormat(CF_HDROP), "text/uri-list");
  EXPECT_EQ(MimeTypeOfFormat(CF_TEXT), "text/plain");
  std::uint16_t effect = RegisterClipboardFormat(kPreferredDropEffect);
  EXPECT_EQ(MimeTypeOfFormat(effect), "x-special/gnome-copied-files");
  std::uint16_t custom = RegisterClipboardFormat("Shell IDList Array");
  // A format without a MIME type of its own carries its registered name inside the type, which
  // lets FormatOfMimeType find the number again.
  EXPECT_EQ(MimeTypeOfFormat(custom), "application/x-quarno-cf;name=Shell IDList Array");
  for (std::uint16_t f : {CF_HDROP, CF_TEXT, effect, custom}) EXPECT_EQ(FormatOfMimeType(MimeTypeOfFormat(f)), f);
  EXPECT_EQ(FormatOfMimeType("image/png"), 0);

  // These names hold characters that a URI reserves (space, %, #, ?) and a byte that is not UTF-8;
  // unless each is escaped, the list would not read back as the same paths.
  std::vector<std::string> paths = {"/tmp/a b", std::string("/tmp/caf\xE9", 9), "/tmp/100%", "/t/#x?"};
  std::string list = UriListFromPaths(paths);
  // The 22 characters are the first URI (17), CR LF (2) and the start of the second URI (3).
  EXPECT_EQ(list.substr(0, 22), "file:///tmp/a%20b\r\nfil");
  EXPECT_EQ(PathsFromUriList(list), paths);
  // Bad lines are dropped one by one without failing the list: a comment, another scheme, a broken
  // escape and an escaped NUL, which would cut the path short in C calls. Bare LF line ends are
  // accepted.
  EXPECT_EQ(PathsFromUriList("# comment\nhttp://x/y\nfile://localhost/etc/x\nfile:///bad%zz\nfile:///nul%00\n"),
            (std::vector<std::string>{"/etc/x"}));
  EXPECT_TRUE(PathsFromUriList(std::string("file:///x\r\0", 11)).empty());  // a raw NUL too
}

TEST(MimeMapping, FileDropBlocksAreBoundsChecked) {
  GlobalMemory block = MakeFileDropBlock({"/a", "/bc"});
  // 20 bytes of header, "/a" and "/bc" with a zero each (3 + 4), and one more zero that closes the
  // list: 28 bytes.
  EXPECT_EQ(block.size(), 20u + 3 + 4 + 1);
  EXPECT_EQ(block[0], 20);
  std::vector<std::string> paths;
  ASSERT_TRUE(ParseFileDropBlock(block.data(), block.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/bc"}));

  // Wide names as another program may send them.
  GlobalMemory wide(20, 0);
  wide[0] = 20;
  wide[16] = 1;
  // Four units are appended low byte first: '/', U+00E9, the name's terminator and the closing
  // zero. The explicit length keeps the two zeros in the string.
  for (char16_t c : std::u16string(u"/\u00e9\0\0", 4)) {
    wide.push_back(static_cast<std::uint8_t>(c & 0xFF));
    wide.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  ASSERT_TRUE(ParseFileDropBlock(wide.data(), wide.size(), paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/\xC3\xA9"}));

  struct Case {
    const char* what;
    GlobalMemory bytes;
  };
  GlobalMemory offset_out = block;
  offset_out[0] = 200;
  GlobalMemory offset_in_header = block;
  offset_in_header[0] = 4;
  // The last two bytes are the terminator of "/bc" and the closing zero; cutting both leaves a
  // name open, cutting one leaves just the list open.
  GlobalMemory unterminated(block.begin(), block.end() - 2);
  GlobalMemory no_closing(block.begin(), block.end() - 1);
  // The wide names take 8 bytes; cutting 3 leaves 5, so the data ends in the middle of the first
  // name's terminator.
  GlobalMemory wide_odd(wide.begin(), wide.end() - 3);
  for (const Case& c : {Case{"short header", GlobalMemory(12, 0)}, Case{"offset past the end", offset_out},
                        Case{"offset inside the header", offset_in_header},
                        Case{"name without terminator", unterminated}, Case{"no closing zero", no_closing},
                        Case{"wide name cut", wide_odd}}) {
    // A leftover entry shows that a refused block clears the output, so a caller cannot take old
    // paths for new ones.
    paths = {"left"};
    EXPECT_FALSE(ParseFileDropBlock(c.bytes.data(), c.bytes.size(), paths)) << c.what;
    EXPECT_TRUE(paths.empty()) << c.what;
  }
}

TEST(StorageMedia, StreamsAndCopies) {
  auto stream = std::make_shared<MemoryStream>();
  std::uint32_t n = 0;
  EXPECT_EQ(stream->Write("hello", 5, &n), S_OK);
  std::uint64_t pos = 0;
  EXPECT_EQ(stream->Seek(1, 0, &pos), S_OK);
  MemoryStream target;
  std::uint64_t read = 0, written = 0;
  // CopyTo begins at the current position, here 1, and stops at the end of the data, so a request
  // for 100 bytes moves 4.
  EXPECT_EQ(stream->CopyTo(target, 100, &read, &written), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(target.Bytes().begin(), target.Bytes().end()), "ello");
  // The stream holds 5 bytes, so going back 10 from the current position would land before its
  // start.
  EXPECT_EQ(stream->Seek(-10, 1, nullptr), E_INVALIDARG);
  STATSTG stat;
  stream->Stat(stat);
  EXPECT_EQ(stat.cbSize, 5u);

  STGMEDIUM global = GlobalMedium({1, 2, 3});
  STGMEDIUM copy;
  ASSERT_EQ(CopyStgMedium(global, copy), S_OK);
  (*copy.hGlobal)[0] = 9;
  EXPECT_EQ((*global.hGlobal)[0], 1);  // a copy of its own
  ReleaseStgMedium(copy);
  EXPECT_EQ(copy.tymed, TYMED_NULL);
}

}  // namespace
}  // namespace quarno::ole
