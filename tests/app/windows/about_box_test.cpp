/*
 * Checks the texts of an about box at two levels. Plain functions are fed fixed numbers and
 * register values and their strings compared, then whole forms are built from injected facts,
 * folders and a clock, so that results don't depend on the machine running the tests. The form
 * tests read the labels and list rows straight after construction, which means files and facts
 * must be in place before the form is made. Dialog scripts are queued on the runner before the
 * modal call that plays them.
 */
#include "app/windows/about_box.hpp"

#include <QTest>

#include "app/windows/cpu_identification.hpp"
#include "controls/dialog/credit_panel.hpp"
#include "controls/dialog/hyper_label.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using testing::DialogTest;

// The day field is padded to two digits but may grow wider, as 123 days shows. Leftover
// milliseconds are cut off, not rounded: 9 days 23:59:59.999 stays "09:23:59:59" instead of
// turning into ten days.
TEST(AboutTexts, UpTimeShowsTwoDigitsOfDaysBelowTen) {
  constexpr std::uint64_t kDay = 86400000, kHour = 3600000, kMinute = 60000, kSecond = 1000;
  const struct {
    std::uint64_t ms;
    const char* text;
  } cases[] = {
      {0, "Up: 00:00:00:00"},
      {3 * kDay + 4 * kHour + 5 * kMinute + 6 * kSecond, "Up: 03:04:05:06"},
      {9 * kDay + 23 * kHour + 59 * kMinute + 59 * kSecond + 999, "Up: 09:23:59:59"},
      {10 * kDay, "Up: 10:00:00:00"},
      {123 * kDay + kHour, "Up: 123:01:00:00"},
      // Past the 32-bit tick count's wrap the days keep counting.
      {50 * kDay, "Up: 50:00:00:00"},
  };
  // The streamed millisecond count tells which table row failed, since all rows share this one
  // line.
  for (const auto& c : cases) EXPECT_EQ(UpTimeText(c.ms), c.text) << c.ms;
}

TEST(AboutTexts, VersionMemoryAndCacheLines) {
  EXPECT_EQ(WindowsVersionText(6, 1, 0, ""), "Version 6.1 (Build 0)");
  // The extra text is trimmed at both ends and joined to the build with a colon; when it is empty,
  // as above, the colon goes too.
  EXPECT_EQ(WindowsVersionText(5, 1, 2600, "  18-amd64 "), "Version 5.1 (Build 2600: 18-amd64)");
  // Just the low 16 bits of the build are shown: 0x12345 becomes 0x2345, which is 9029.
  EXPECT_EQ(WindowsVersionText(4, 0, 0x12345, ""), "Version 4.0 (Build 9029)");
  // The figure is whole megabytes plus one, so zero bytes give 1 and 8 GB gives 8192 + 1 = 8,193.
  EXPECT_EQ(TotalMemoryText(0), "1 MB RAM");
  EXPECT_EQ(TotalMemoryText(8ull << 30), "8,193 MB RAM");
  // The explicit length of 13 carries the three trailing NULs into the string; a plain literal
  // would stop at the first. The name loses its padding on both sides, and the clock keeps its low
  // 16 bits: 0x10BB8 becomes 0xBB8, or 3000.
  EXPECT_EQ(CpuClockText(std::string("  Fast CPU\0\0\0", 13), 0x10BB8), "Fast CPU @ 3000 MHz");
  // A processor reporting zero in the extended cache leaves.
  const CpuidRegisters zero;
  EXPECT_EQ(L1CacheText(L1DataCacheOf(zero), L1CodeCacheOf(zero)), "Level 1 cache: 0 KB");
  EXPECT_EQ(L2CacheText(L2CacheOf(zero)), "Level 2 cache: 0 KB");
  // The initializers run EAX, EBX, ECX, EDX. Level 1 sizes sit in the top 8 bits of ECX (data) and
  // EDX (code), and the text shows their sum, 32 + 64 = 96.
  CpuidRegisters l1{0, 0, 32u << 24, 64u << 24};
  // The level 2 size takes the upper 16 bits of ECX, so 512 fits here where an 8-bit field would
  // overflow.
  CpuidRegisters l2{0, 0, 512u << 16, 0};
  EXPECT_EQ(L1CacheText(L1DataCacheOf(l1), L1CodeCacheOf(l1)), "Level 1 cache: 96 KB");
  EXPECT_EQ(L2CacheText(L2CacheOf(l2)), "Level 2 cache: 512 KB");
}

TEST(AboutTexts, ProcessorIdentificationBytesLowFirst) {
  // "GenuineIntel" as leaf 0 gives it: EBX "Genu", EDX "ineI", ECX "ntel".
  const CpuidRegisters leaf0{0, 0x756E6547, 0x6C65746E, 0x49656E69};
  // The vendor text takes EDX before ECX although the struct stores ECX first. Reading the fields
  // in stored order would give "GenuntelineI".
  EXPECT_EQ(VendorFromLeaf0(leaf0), "GenuineIntel");
  std::array<CpuidRegisters, 3> brand{};
  brand[0].eax = 0x64636261;  // "abcd"
  const std::string text = BrandFromLeaves(brand);
  // Three leaves of four 4-byte registers make 48 characters. The zero bytes stay in the string at
  // this stage; CpuClockText is what strips them.
  ASSERT_EQ(text.size(), 48u);
  EXPECT_EQ(text.substr(0, 4), "abcd");
  // This call asks the real processor, so the length is all that can be checked on an arbitrary
  // machine.
  EXPECT_EQ(GetCpuVendor().size(), 12u);
}

TEST(AboutTexts, ComputerNameAndKernelRelease) {
  EXPECT_EQ(ComputerNameFrom("build-box"), "build-box");
  EXPECT_EQ(ComputerNameFrom("sixteen-letters!"), "sixteen-letters!");
  // Sixteen characters is the longest name accepted. A longer one gives an empty string, not the
  // first sixteen letters.
  EXPECT_EQ(ComputerNameFrom("seventeen-letters"), "");
  // The same four variables serve all three calls, so values left over from one call would show in
  // the next: "5.15" has to clear the earlier "18-amd64", and "weird" has to set 5 and 15 back to
  // zero.
  int major, minor, build;
  std::string rest;
  // The numbers end at the first dash; what follows it, further dashes included, is the rest.
  ParseKernelRelease("6.1.0-18-amd64", major, minor, build, rest);
  EXPECT_EQ(std::tie(major, minor, build, rest), std::make_tuple(6, 1, 0, std::string("18-amd64")));
  ParseKernelRelease("5.15", major, minor, build, rest);
  EXPECT_EQ(std::tie(major, minor, build, rest), std::make_tuple(5, 15, 0, std::string()));
  ParseKernelRelease("weird", major, minor, build, rest);
  EXPECT_EQ(std::tie(major, minor, build, rest), std::make_tuple(0, 0, 0, std::string("weird")));
}

class AboutBoxTest : public DialogTest {
 protected:
  TLibraryPlaces Places() {
    TLibraryPlaces places;
    // The trailing slash is kept on purpose: the folder column is expected to show the path
    // exactly as given, "prog/" with its slash and "system" without.
    places.program_folder = Scratch("prog/");
    places.system_folder = Scratch("system");
    places.windows_folder = Scratch("windows");
    return places;
  }
  // Copies the four columns as text in display order, so one comparison covers both the contents
  // and the sorting of the list.
  static std::vector<std::vector<std::string>> Rows(QTreeWidget* list) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < 4; ++c) row.push_back(list->topLevelItem(i)->text(c).toStdString());
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(AboutBoxTest, ListsEveryPlaceALibraryIsFoundProgramFolderFirst) {
  MakeFile(Scratch("system/unlha32.so"), std::string(1234, 'x'));
  MakeFile(Scratch("prog/unlha32.so"), "elf");
  MakeFile(Scratch("windows/cabinet.so"), "x");
  MakeFile(Scratch("windows/unrar.so.5.6"), "yy");
  // The version in the list comes from the link's target name, "unrar.so.5.6", and the size from
  // the target's two bytes. The versioned file gets no row of its own.
  std::filesystem::create_symlink(Scratch("windows/unrar.so.5.6"), Scratch("windows/unrar.so"));
  // A library outside the known names must not appear, so this file has no row in the expected
  // list.
  MakeFile(Scratch("prog/notalibrary.so"), "x");
  TAboutForm form(nullptr, TSystemFacts{}, Places(), [] { return 0; });
  // Rows are grouped by library, and within one library the program folder comes before the system
  // folder. Names are shown with a .dll ending although the files end in .so, and a file whose
  // name carries no version shows "<Unknown>".
  const std::vector<std::vector<std::string>> expected = {
      {"cabinet.dll", "1", "<Unknown>", Scratch("windows")},
      {"unlha32.dll", "3", "<Unknown>", Scratch("prog/")},
      {"unlha32.dll", "1,234", "<Unknown>", Scratch("system")},
      {"unrar.dll", "2", "5.6", Scratch("windows")},
  };
  EXPECT_EQ(Rows(form.lvFileVersions), expected);
  EXPECT_EQ(form.lvFileVersions->columnWidth(0), 150);
  EXPECT_EQ(form.lvFileVersions->headerItem()->text(1), "Size (bytes)");
}

TEST_F(AboutBoxTest, ShowsTheFactsItIsGivenAndTicksTheUpTime) {
  TSystemFacts facts;
  facts.operating_system = "Debian GNU/Linux 12";
  facts.major = 6;
  facts.minor = 1;
  facts.service_pack = "18-amd64";
  facts.computer_name = "box";
  facts.total_memory = 2048ull << 20;
  facts.cpu_vendor = "AuthenticAMD";
  facts.cpu_brand = "Some CPU ";
  facts.cpu_mhz = 2400;
  facts.l1_data_cache = 32;
  facts.l1_code_cache = 32;
  facts.l2_cache = 1024;
  // The form's clock reads this variable by reference, so the test can move time forward. It is
  // declared before the form and so outlives it.
  std::uint64_t now = 1000;
  TAboutForm form(nullptr, facts, Places(), [&] { return now; });
  EXPECT_EQ(form.windowTitle(), "About");
  EXPECT_EQ(form.size(), QSize(592, 398));
  EXPECT_EQ(form.lblOperatingSystem->text(), "Debian GNU/Linux 12");
  EXPECT_EQ(form.lblWindowsVersion->text(), "Version 6.1 (Build 0: 18-amd64)");
  EXPECT_EQ(form.lblComputerName->text(), "box");
  EXPECT_EQ(form.lblTotalMemory->text(), "2,049 MB RAM");
  EXPECT_EQ(form.lblCPU2->text(), "Some CPU @ 2400 MHz");
  EXPECT_EQ(form.lblCPU3->text(), "Level 1 cache: 64 KB");
  EXPECT_EQ(form.lblCPU4->text(), "Level 2 cache: 1024 KB");
  EXPECT_EQ(form.lblUpTime->text(), "Up: 00:00:00:01");
  EXPECT_EQ(form.Timer1.interval(), 1000);
  now = 3600000;
  // Called directly in place of waiting a second for Timer1. The new text shows that the clock is
  // read again on each update.
  form.UpdateUpTime();
  EXPECT_EQ(form.lblUpTime->text(), "Up: 00:01:00:00");
  EXPECT_TRUE(form.CreditsPanel->Active());
  EXPECT_EQ(form.CreditsPanel->Interval(), 50);
}

TEST_F(AboutBoxTest, CloseEndsWithCancelAndCreditsRunOnAcrossPages) {
  TAboutForm form(nullptr, TSystemFacts{}, Places(), [] { return 0; });
  form.PageControl->setCurrentWidget(form.tshVersions);
  EXPECT_TRUE(form.CreditsPanel->Active());
  runner_.Play([](TDialogForm& dialog) {
    // The button is looked up by object name. A failed ASSERT here leaves just the lambda, but
    // that is enough to avoid pressing a null pointer.
    auto* close = dialog.findChild<TQyAqua*>("CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Click here to close the dialog.");
    Press(close);
  });
  EXPECT_EQ(ShowDialog(form), mrCancel);
}

// The web and mail links open their targets through the desktop's opener
// when clicked; a press let go outside a link opens nothing.
TEST_F(AboutBoxTest, TheLinksOpenTheHomePageAndTheMailAddress) {
  std::vector<std::string> opened;
  // The opener is shared by the whole process and this one holds a reference to a local vector, so
  // the previous opener must be put back before the test returns.
  const HyperLinkOpener previous = SetHyperLinkOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  TAboutForm form(nullptr, TSystemFacts{}, Places(), [] { return 0; });
  form.show();
  for (THyperLabel* link : {form.WebLink, form.MailLink}) {
    const QPoint middle = link->rect().center();
    testing::Enter(*link, middle);
    testing::Click(*link, middle);
    testing::Leave(*link);
  }
  testing::Enter(*form.WebLink);
  testing::Press(*form.WebLink, {2, 2});
  testing::Leave(*form.WebLink);
  testing::Release(*form.WebLink, {400, 200});
  SetHyperLinkOpener(previous);
  // Exactly two entries, in click order: the press that was released outside the link added none.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://quarno.example.org/",
                                              "mailto:quarno@quarno.example.org"}));
}

}  // namespace
}  // namespace quarno
