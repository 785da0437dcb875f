/*
 * Checks how clipboard formats turn file names, item identifier lists and feedback values into
 * bytes and back, and how the map of formats orders its entries. Format objects are written to a
 * medium and read back, or are fed blocks built by hand, so reading is also tested apart from
 * writing. Malformed blocks have to be refused. The program-wide map is only read here, and
 * additions and deletions go to a local map.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/exceptions.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/drop_file_source.hpp"
#include "shell/feedback_formats.hpp"
#include "shell/file_formats.hpp"
#include "shell/shell_utils.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// Renders each matching entry as class and priority in map order, so one comparison covers
// membership, order and priority together.
std::vector<std::string> ClassesOf(const TDataFormatMap& map, const std::string& data_class) {
  std::vector<std::string> out;
  for (const auto& e : map.Entries()) {
    if (e.data_class == data_class) out.push_back(e.clipboard_class + "/" + std::to_string(e.priority));
  }
  return out;
}

// The map needs a factory for each entry, but these tests look only at the entries, so one real
// format class serves for all of them.
std::unique_ptr<TClipboardFormat> Dummy() { return std::make_unique<TFilenameClipboardFormat>(); }

TEST(DataFormatMap, KeepsEachDataFormatTogetherInPriorityOrderNewestFirst) {
  const TDataFormatMap& program = TDataFormatMap::Instance();
  EXPECT_EQ(ClassesOf(program, "TFileDataFormat"),
            (std::vector<std::string>{"TFileClipboardFormat/0", "TPIDLClipboardFormat/1",
                                      "TFilenameWClipboardFormat/2", "TFilenameClipboardFormat/2"}));
  EXPECT_EQ(ClassesOf(program, "TFileMapDataFormat"),
            (std::vector<std::string>{"TFilenameMapWClipboardFormat/0", "TFilenameMapClipboardFormat/0"}));

  TDataFormatMap map;
  map.Add("A", "a1", Dummy, 5, kDirGet, kUsageSource);
  map.Add("B", "b1", Dummy, 0, kDirGet, kUsageSource);
  map.Add("A", "a2", Dummy, 1, kDirGet, kUsageSource);
  map.Add("A", "a3", Dummy, 5, kDirGet, kUsageSource);
  // Lower priorities come first, so a2 with 1 leads. a1 and a3 both have 5, and the later
  // addition, a3, goes ahead of the earlier one.
  EXPECT_EQ(ClassesOf(map, "A"), (std::vector<std::string>{"a2/1", "a3/5", "a1/5"}));
  // B has priority 0, lower than any of A's, and was added before a2 and a3, yet it stays behind
  // them: priority orders entries only within one data format.
  EXPECT_EQ(map.Entries()[0].data_class, "A");  // one data format's entries stay together
  EXPECT_EQ(map.Entries().back().data_class, "B");
  // The same pair again: one entry, flags joined, the later priority.
  map.Add("A", "a1", Dummy, 0, kDirSet, kUsageTarget);
  // The new priority 0 replaces the old 5 and moves a1 from last place to first.
  EXPECT_EQ(ClassesOf(map, "A"), (std::vector<std::string>{"a1/0", "a2/1", "a3/5"}));
  EXPECT_EQ(map.Entries()[0].usage, kUsageSource | kUsageTarget);
  EXPECT_EQ(map.Entries()[0].directions, kDirGet | kDirSet);
  map.DeleteByDataFormat("A");
  EXPECT_EQ(map.Entries().size(), 1u);
}

TEST(ClipboardFormats, TextIsNulTerminatedOnceAndAStreamIsPreferred) {
  struct Case {
    std::string text;
    size_t bytes;
  };
  // "abc" gets one NUL added, 3 + 1 = 4 bytes. The second text already ends in a NUL and gets no
  // other, so it is 4 bytes as well.
  for (const Case& c : {Case{"abc", 4}, Case{std::string("abc\0", 4), 4}}) {
    TFilenameClipboardFormat format;
    format.Data = c.text;
    ole::FORMATETC request = format.FormatEtc();
    // Narrowed to global memory, because the format's own request also accepts a stream and would
    // then be given one.
    request.tymed = ole::TYMED_HGLOBAL;
    ole::STGMEDIUM medium;
    ASSERT_TRUE(format.WriteMedium(request, medium));
    ASSERT_EQ(medium.tymed, ole::TYMED_HGLOBAL);
    EXPECT_EQ(medium.hGlobal->size(), c.bytes);
    EXPECT_EQ(medium.hGlobal->back(), 0);
  }
  TFilenameClipboardFormat format;
  format.Data = "abc";
  ole::STGMEDIUM medium;
  ASSERT_TRUE(format.WriteMedium(format.FormatEtc(), medium));  // both media accepted
  EXPECT_EQ(medium.tymed, ole::TYMED_ISTREAM);
  // Read back from the stream; a wrong format number is refused.
  TFilenameClipboardFormat back;
  ASSERT_TRUE(back.ReadMedium(medium));
  EXPECT_EQ(back.Data, "abc");
  ole::FORMATETC other = format.FormatEtc();
  other.cfFormat = ole::CF_TEXT;
  EXPECT_FALSE(format.WriteMedium(other, medium));
  // This class has a fixed format name, and trying to change it throws.
  EXPECT_THROW(format.SetFormatName("x"), Exception);
}

// Feeds bytes to a clipboard format as a global-memory medium.
template <typename F>
bool Feed(F& format, std::vector<std::uint8_t> bytes) {
  ole::STGMEDIUM medium = ole::GlobalMedium(std::move(bytes));
  return format.ReadMedium(medium);
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

TEST(FileFormats, FileDropListsAreReadInBothWidthsAndRefusedWhenBroken) {
  // The header of a file drop block is 20 bytes. Its first four hold the offset of the names, here
  // 20, directly behind the header. The field at byte 16 says whether the names are wide.
  std::string header(20, '\0');
  header[0] = 20;
  std::string wide_header = header;
  wide_header[16] = 1;
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::string> files;
  };
  // Lengths are spelled out because the blocks contain NULs. The 8-bit list is 4 + 1 + 2 + 1
  // characters plus the closing NUL, 9 in all. In the broken offset case the names would start at
  // 255 in a block of 24 bytes.
  const Case cases[] = {
      {"8-bit", header + std::string("/a/b\0/c\0\0", 9), {"/a/b", "/c"}},
      {"wide", wide_header + std::string("/\0x\0\0\0\0\0", 8), {"/x"}},
      {"too short", std::string(20, '\0'), {}},
      {"offset past the end", std::string("\xFF\0\0\0", 4) + std::string(20, '\0'), {}},
      {"no names", header + std::string("\0\0", 2), {}},
      {"name without end", header + "/never-ends", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileClipboardFormat format;
    // A read succeeds exactly when the case expects names, so a well-formed but empty list counts
    // as a failure too.
    EXPECT_EQ(Feed(format, Bytes(c.block)), !c.files.empty());
    EXPECT_EQ(format.Files, c.files);
  }
}

TEST(FileFormats, FileNameMapsStopAtAnEmptyNameOrTheEnd) {
  struct Case {
    bool wide;
    std::string block;
    std::vector<std::string> names;
  };
  // Unlike a file drop list, a map may end without its last NUL: "one\0two" still gives both
  // names. An empty name ends the list wherever it stands, so a block that begins with a NUL has
  // no names and is refused.
  const Case cases[] = {
      {false, std::string("one\0two\0\0", 9), {"one", "two"}},
      {false, std::string("one\0two", 7), {"one", "two"}},
      {false, std::string("\0one\0", 5), {}},
      {true, std::string("a\0b\0\0\0c\0\0\0\0\0", 12), {"ab", "c"}},
      {true, std::string("a\0b", 3), {"a"}},  // a half unit at the end is no character
  };
  for (const Case& c : cases) {
    TFilenameMapClipboardFormat format(c.wide);
    EXPECT_EQ(Feed(format, Bytes(c.block)), !c.names.empty()) << c.block;
    EXPECT_EQ(format.Names, c.names);
  }
  // Written: names, each ended, then one more end; size in characters.
  TFilenameMapClipboardFormat wide(true);
  wide.Names = {"ab", "c"};
  ole::FORMATETC request = wide.FormatEtc();
  request.tymed = ole::TYMED_HGLOBAL;
  ole::STGMEDIUM medium;
  ASSERT_TRUE(wide.WriteMedium(request, medium));
  // "ab" and its end are 3 units, "c" and its end are 2, and the closing end is 1: 6 units of two
  // bytes, 12 bytes.
  EXPECT_EQ(medium.hGlobal->size(), (2u + 1 + 1 + 1 + 1) * 2);
}

TEST(FileFormats, IdentifierListsFromPathsShareTheNearestParent) {
  ShellSandbox box;
  box.MakeDir("/vol/x");
  box.MakeDir("/vol/y");
  std::string a = box.Write("/vol/x/a.txt", "a");
  std::string b = box.Write("/vol/y/b.txt", "b");
  std::vector<std::string> lists;
  ASSERT_TRUE(IDListsFromPaths({a, b}, lists));
  // The first list is the shared parent and one list per path follows, so two paths give three.
  // The files lie in x and y, whose nearest common folder is vol.
  ASSERT_EQ(lists.size(), 3u);
  PidlPtr parent(ILFromBytes(lists[0]));
  EXPECT_EQ(PIDLToString(parent.get()), box.Root() + "/vol");
  EXPECT_EQ(Filenames(lists), (std::vector<std::string>{a, b}));
  // The index counts files and not lists. With two files 0 and 1 are valid, and 2 throws although
  // there are three lists.
  EXPECT_THROW(FilenameAt(lists, 2), Exception);
  EXPECT_THROW(FilenameAt(lists, -1), Exception);

  // One path: n = 1, two offsets, and it reads back whole.
  ASSERT_TRUE(IDListsFromPaths({a}, lists));
  ASSERT_EQ(lists.size(), 2u);
  TPIDLClipboardFormat format;
  format.IDLists = lists;
  ole::FORMATETC request = format.FormatEtc();
  request.tymed = ole::TYMED_HGLOBAL;
  ole::STGMEDIUM medium;
  ASSERT_TRUE(format.WriteMedium(request, medium));
  std::uint32_t n;
  // The block starts with the number of items, which leaves out the parent: two lists give a count
  // of 1.
  std::memcpy(&n, medium.hGlobal->data(), 4);
  EXPECT_EQ(n, 1u);
  TPIDLClipboardFormat back;
  ASSERT_TRUE(back.ReadMedium(medium));
  EXPECT_EQ(Filenames(back.IDLists), (std::vector<std::string>{a}));

  std::string error;
  // One missing path fails the whole call, even though the other is good, and the lists left from
  // the previous call are emptied.
  EXPECT_FALSE(IDListsFromPaths({a, box.Root() + "/vol/missing"}, lists, &error));
  EXPECT_TRUE(lists.empty());
  EXPECT_EQ(error, "Invalid filename: " + box.Root() + "/vol/missing");
  // A block whose count the block cannot hold is refused.
  TPIDLClipboardFormat broken;
  // The first four bytes read as 65535 items, whose offsets alone would take over 262,000 bytes,
  // while the block has 8.
  EXPECT_FALSE(Feed(broken, {0xFF, 0xFF, 0, 0, 8, 0, 0, 0}));
}

TEST(FeedbackFormat, ClearKeepsTheLogicalEffectThePasteResultAndTheTarget) {
  TFeedbackDataFormat feedback(nullptr);
  EXPECT_TRUE(feedback.IsIncomplete());
  // Each value is set to something other than its empty state, so that after Clear a kept value
  // can be told from a reset one.
  feedback.SetPreferredDropEffect(1);
  feedback.SetPerformedDropEffect(2);
  feedback.SetLogicalPerformedDropEffect(2);
  feedback.SetPasteSucceeded(2);
  feedback.SetInShellDragLoop(true);
  TClassId id{};
  id[0] = 7;
  feedback.SetTargetCLSID(id);
  EXPECT_FALSE(feedback.IsIncomplete());
  feedback.Clear();
  EXPECT_EQ(feedback.PreferredDropEffect(), 0u);
  EXPECT_EQ(feedback.PerformedDropEffect(), 0u);
  EXPECT_FALSE(feedback.InShellDragLoop());
  EXPECT_EQ(feedback.LogicalPerformedDropEffect(), 2u);
  EXPECT_EQ(feedback.PasteSucceeded(), 2u);
  EXPECT_EQ(feedback.TargetCLSID(), id);
  // A data format without owner gets the formats meant for targets.
  EXPECT_EQ(feedback.CompatibleFormats().size(), 6u);
}

}  // namespace
}  // namespace quarno
