/*
 * Runs ExportContentList on two made-up archives and compares the text, CSV and HTML it writes
 * with exact expected strings. The fixture fills Listings() and registers a ListingAdapter, which
 * copies those entries into the engine's member list when asked for a listing, so no real archive
 * is read. Message boxes are scripted, which lets the tests count them and read their text.
 * Further tests cover the size and escaping helpers, the refused modes, and output that cannot be
 * created or does not fit on its disk.
 */
#include "engine/listing_export.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The members each archive lists, by archive name.
std::map<std::string, std::vector<ContentType>>& Listings() {
  // One map for the whole process, shared by the fixture that fills it and the adapter that reads
  // it, so entries last from test to test until cleared.
  static std::map<std::string, std::vector<ContentType>> listings;
  return listings;
}

// Answers only _List and returns false for any other operation. Each run replaces the engine's
// member list with the entries of the archives in the current range, in range order.
class ListingAdapter : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override {
    if (operation != _List) return false;
    engine.Contents.clear();
    for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
      // An archive name missing from the map gets an empty entry here and so lists no members.
      for (const ContentType& member : Listings()[engine.Archives[i].Name]) {
        engine.Contents.push_back(member);
      }
    }
    engine.ContentCount = static_cast<int>(engine.Contents.size());
    // Contents keeps one blank element even when nothing is listed, so ContentCount, set just
    // before to 0, is what tells an empty list from a single member.
    if (engine.Contents.empty()) engine.Contents.resize(1);
    return true;
  }
};

// Derives the packed size from the size, so 1500 gives 750, while the ratio stays 50 even for size
// 0. The one-digit month and day and the afternoon hour show whether output pads numbers and uses
// a 12-hour clock.
ContentType Member(const std::string& name, std::int64_t size, const std::string& path = "") {
  ContentType member;
  member.Name = name;
  member.TypeName = "Text Document";
  member.Size = size;
  member.PackedSize = size / 2;
  member.Ratio = 50;
  member.CRC = "0A1B2C3D";
  member.Path = path;
  member.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  return member;
}

// Splits at CR LF only, so a lone line feed stays inside its line. A final CR LF adds no empty
// last entry: "a\r\nb\r\n" gives two lines, as does "a\r\nb".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

class ListingExport : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = folder_ + "first.zip";
    // The space, angle brackets and ampersand in this name make the HTML test need both URL
    // encoding and entity escaping.
    second_ = folder_ + "second <&>.zip";
    std::ofstream(first_) << "x";
    std::ofstream(second_) << "x";
    Listings().clear();
    Listings()[first_] = {Member("a.txt", 1500, "docs\\"), Member("empty", 0)};
    Listings()[second_] = {Member("<b>&\"q\" with a name of some length.txt", 2000000)};
    engine_.ClearArchiveList();
    engine_.AddArchive(first_);
    engine_.AddArchive(second_);
  }

  // Members are built in this order and destroyed in reverse: the adapter is registered before the
  // engine exists and outlasts it, and scratch_ must precede folder_, which takes its path.
  ScopedAdapterRegistration adapter_{
      "listing", {_Zip}, [](TArkDir&) { return std::make_unique<ListingAdapter>(); }};
  ScopedScriptedMessageBox boxes_;
  TArkDir engine_;
  testing::ScratchFolder scratch_{"export"};
  std::string folder_ = scratch_.Path();
  std::string first_, second_;
};

TEST(FormatKb, KilobytesOfAThousandBytes) {
  // Zero has its own form without decimals. Sizes that round below 1000 kb show two decimals,
  // larger ones whole kilobytes with commas: 999995 is 999.995 kb, which rounds up to 1,000, and
  // 1234567890 is 1,234,567.89 kb, shown as 1,234,568.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0 kb"},           {1, "0.00 kb"},
      {10, "0.01 kb"},       {1500, "1.50 kb"},
      {999990, "999.99 kb"}, {999995, "1,000 kb"},
      {2000000, "2,000 kb"}, {1234567890, "1,234,568 kb"}};
  for (const auto& [size, text] : cases) EXPECT_EQ(FormatKb(size), text) << size;
}

TEST(Escaping, HtmlAndCsv) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(CsvField("plain"), "\"plain\"");
  EXPECT_EQ(CsvField("say \"hi\", ok"), "\"say \"\"hi\"\", ok\"");
  EXPECT_EQ(CsvField(""), "\"\"");
}

TEST_F(ListingExport, TextTableHoldsEachArchiveWithItsHeader) {
  const std::string file = folder_ + "list.txt";
  EXPECT_TRUE(ExportContentList(engine_, kExportText, file, 0, 1));
  const auto lines = Lines(testing::ReadFile(file));
  // The column widths 25, 25, 10, 20, 10, 5, 10 and 50 add up to 155, and the nine bars around
  // them make 164.
  const std::string sep(164, '-');
  const std::string header =
      "|File name                |Type                     |      Size|                Time|"
      "      Comp|Ratio|       CRC|Defpath                                           |";
  // Each of the two archives has a separator, a header and another separator, and each of the
  // three members has a row and a separator: 6 + 6 = 12 lines.
  ASSERT_EQ(lines.size(), 2u * 3 + 3 * 2);
  EXPECT_EQ(lines[0], sep);
  EXPECT_EQ(lines[1], header);
  EXPECT_EQ(lines[2], sep);
  EXPECT_EQ(lines[3],
            "|a.txt                    |Text Document            |      1500|"
            " 3/5/2024 2:07:09 PM|       750|   50%|  0A1B2C3D|docs\\" +
                std::string(45, ' ') + "|");
  EXPECT_EQ(lines[4], sep);
  EXPECT_THAT(lines[5], HasSubstr("|         0|"));
  EXPECT_EQ(lines[7], sep);
  EXPECT_EQ(lines[8], header);
  // A name longer than its column pushes the line out.
  EXPECT_GT(lines[10].size(), lines[3].size());
  // The member list holds the last archive's members afterwards.
  EXPECT_EQ(engine_.ContentCount, 1);
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(boxes_.Questions()[0].text, "Created " + file);
}

TEST_F(ListingExport, CsvQuotesAreDoubled) {
  const std::string file = folder_ + "list.csv";
  EXPECT_TRUE(ExportContentList(engine_, kExportCsv, file, 0, 1));
  const auto lines = Lines(testing::ReadFile(file));
  // CSV has no separators: one header for each of the two archives plus three member rows.
  ASSERT_EQ(lines.size(), 2u + 3);
  const std::string header =
      "\"File name\",\"Type\",\"Size\",\"Time\",\"Comp\",\"Ratio\",\"CRC\",\"Defpath\"";
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[1],
            "\"a.txt\",\"Text Document\",\"1500\",\"3/5/2024 2:07:09 PM\",\"750\",\"50%\","
            "\"0A1B2C3D\",\"docs\\\"");
  EXPECT_EQ(lines[2].substr(0, 20), "\"empty\",\"Text Docume");
  EXPECT_THAT(lines[2], HasSubstr(",\"0\","));
  EXPECT_EQ(lines[3], header);
  EXPECT_THAT(
      lines[4],
      ::testing::StartsWith(
          "\"<b>&\"\"q\"\" with a name of some length.txt\",\"Text Document\",\"2000000\","));
}

TEST_F(ListingExport, HtmlIsEscapedAndDeclaresUtf8) {
  const std::string file = folder_ + "list.htm";
  EXPECT_TRUE(ExportContentList(engine_, kExportHtml, file, 0, 1));
  const std::string text = testing::ReadFile(file);
  // The head opens with a bare line feed after the html tag, then CR LF, so the check compares raw
  // text instead of using Lines().
  EXPECT_EQ(text.substr(0, 16), "<html>\n<head> \r\n");
  EXPECT_THAT(text, HasSubstr("content=\"text/html; charset=utf-8\""));
  EXPECT_THAT(text, Not(HasSubstr("windows-1252")));
  EXPECT_THAT(text, HasSubstr("<title>" + first_ + "Contents </title>\r\n"));
  // The same name is encoded twice in different ways: percent codes inside the link target, HTML
  // entities in the visible text.
  EXPECT_THAT(text, HasSubstr("<h3> Content of archive: <a href=\"file://" + folder_ +
                              "second%20%3C%26%3E.zip\">" + folder_ +
                              "second &lt;&amp;&gt;.zip</a> total 1 files.\r\n</h3>\r\n"));
  EXPECT_THAT(
      text,
      HasSubstr(
          "size=\"1\">&lt;b&gt;&amp;&quot;q&quot; with a name of some length.txt</font></td>\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("<b>&")));
  EXPECT_THAT(text, HasSubstr("align=\"right\"><font face=\"Arial\" color=\"#000000\" "
                              "size=\"1\">1.50 kb</font></td>\r\n"));
  EXPECT_THAT(text, HasSubstr(">0 kb</font></td>"));
  EXPECT_THAT(text, HasSubstr(">2,000 kb</font></td>"));
  EXPECT_THAT(text, HasSubstr(">docs\\</font></td></tr>\r\n"));
  EXPECT_THAT(text, HasSubstr("total 2 files."));
  // The three closing tags with their CR LF pairs take 10 + 9 + 9 = 28 characters, so nothing may
  // follow them.
  EXPECT_EQ(text.substr(text.size() - 28), "</table>\r\n</body>\r\n</html>\r\n");
}

// A range whose end lies below its start holds no archive, yet the export still succeeds. HTML
// keeps its page frame, while CSV is created empty because its header is written per archive.
TEST_F(ListingExport, EmptyRangeWritesOnlyTheFixedParts) {
  const std::string html = folder_ + "empty.htm";
  const std::string csv = folder_ + "empty.csv";
  EXPECT_TRUE(ExportContentList(engine_, kExportHtml, html, 1, 0));
  EXPECT_TRUE(ExportContentList(engine_, kExportCsv, csv, 1, 0));
  EXPECT_THAT(testing::ReadFile(html), Not(HasSubstr("<h3>")));
  EXPECT_THAT(testing::ReadFile(html), HasSubstr("</body>\r\n</html>\r\n"));
  EXPECT_EQ(testing::ReadFile(csv), "");
}

TEST_F(ListingExport, PdfModesAreNotAvailable) {
  for (int mode : {int{kExportPdf}, int{kExportPdf2}, 7}) {
    // Questions pile up across the loop, so they are cleared for the count of one to apply to this
    // mode alone.
    boxes_.Clear();
    const std::string file = folder_ + "list.pdf";
    EXPECT_FALSE(ExportContentList(engine_, mode, file, 0, 1)) << mode;
    EXPECT_FALSE(FileExists(file)) << mode;
    ASSERT_EQ(boxes_.Questions().size(), 1u) << mode;
    EXPECT_THAT(boxes_.Questions()[0].text, HasSubstr("not created"));
    EXPECT_THAT(boxes_.Questions()[0].text, Not(HasSubstr("Created")));
  }
}

// The export does not make missing folders: the error reaches the caller as an exception, and no
// message box is shown.
TEST_F(ListingExport, FileThatCannotBeMadeRaises) {
  EXPECT_THROW(ExportContentList(engine_, kExportText, folder_ + "no/such/list.txt", 0, 1),
               EFCreateError);
  EXPECT_TRUE(boxes_.Questions().empty());
}

// A listing that does not fit on its disk (a small tmpfs, mounted as root) raises
// with the system's reason, and no part of it is left.
TEST_F(ListingExport, AListingOnAFullDiskSaysWhyAndLeavesNothing) {
  const std::string disk = folder_ + "disk";
  const testing::SmallDisk small(disk, 8192);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  std::vector<ContentType> many;
  // Each member takes a row and a separator of 164 characters plus CR LF, so 400 of them need 400
  // * 332 = 132800 bytes, far beyond the 8192 of the disk.
  for (int i = 0; i < 400; ++i) many.push_back(Member("member" + std::to_string(i) + ".txt", i));
  Listings()[first_] = many;
  const std::string file = disk + "/list.txt";
  std::string said;
  try {
    ExportContentList(engine_, kExportText, file, 0, 0);
  } catch (const EWriteError& e) {
    said = e.Message();
  }
  EXPECT_THAT(said, HasSubstr("No space left on device"));
  EXPECT_THAT(said, HasSubstr(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(boxes_.Questions().empty());
}

}  // namespace
}  // namespace quarno
