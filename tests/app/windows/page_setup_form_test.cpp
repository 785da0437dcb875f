/*
 * Drives a page setup dialog against a printer object that holds the text options. LoadFromOptions
 * copies the options into the controls, the test edits those, and StoreToOptions writes them back,
 * so options must be set before the load and read after the store. Printer dialogs end up in a
 * recording device instead of real hardware, and font choices come from a replaceable chooser
 * function.
 */
#include "app/windows/page_setup_form.hpp"

#include "app/windows/preview_printer.hpp"
#include "platform/base/exceptions.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/app/windows/recording_print_device.hpp"

namespace quarno {
namespace {

using testing::DialogTest;
using testing::RecordingPrintDevice;

class PageSetupTest : public DialogTest {
 protected:
  // Declared before the printer so that it exists first and is destroyed last.
  RecordingPrintDevice device;
  TPreviewPrinter printer;
};

TEST_F(PageSetupTest, LoadShowsTheOptionsAndStoreWritesEveryFieldBack) {
  printer.TextOptions.MarginLeft = 1234.5;
  printer.TextOptions.Header = "Backup";
  printer.TextOptions.FooterAlign = taLeftJustify;
  TPageSetupForm form(nullptr, printer);
  form.LoadFromOptions();
  EXPECT_EQ(form.windowTitle(), "Page Setup");
  EXPECT_TRUE(form.InchBut->Checked());
  // Margins are shown with three decimals and a thousands separator.
  EXPECT_EQ(TextOf(form.LeftEdit), "1,234.500");
  EXPECT_EQ(TextOf(form.HdrMarginEdit), "0.500");
  EXPECT_TRUE(form.PortBut->Checked());
  EXPECT_FALSE(form.PortShape->isHidden());
  EXPECT_TRUE(form.LandShape->isHidden());
  EXPECT_TRUE(form.HdrCenterBut->Checked());
  EXPECT_TRUE(form.FtrLeftBut->Checked());
  EXPECT_TRUE(form.PageBotBut->Checked());
  EXPECT_TRUE(form.PageRightBut->Checked());
  EXPECT_EQ(TextOf(form.PageNumEdit), "Page %d");
  EXPECT_EQ(form.HdrFontBut->Caption(), "Times New Roman 18 pt");

  Click(form.CentBut);
  Click(form.LandBut);
  EXPECT_FALSE(form.LandShape->isHidden());
  EXPECT_TRUE(form.PortShape->isHidden());
  SetTextOf(form.TopEdit, "2.25");
  // The page number's position and its alignment are separate button groups, so choosing none here
  // does not disturb the centre choice made next.
  Click(form.PageNoneBut);
  Click(form.PageCenterBut);
  SetTextOf(form.FooterEdit, "Confidential");
  form.StoreToOptions();
  const TTextOptions& o = printer.TextOptions;
  // Changing the unit changes the factor but does not convert the figures: a left margin of 1234.5
  // entered under inches is still 1234.5 under centimetres.
  EXPECT_EQ(printer.Units(), unCentimeters);
  EXPECT_DOUBLE_EQ(printer.UnitsFactor(), 2.54);
  EXPECT_EQ(printer.Orientation, poLandscape);
  EXPECT_DOUBLE_EQ(o.MarginLeft, 1234.5);  // its own thousands separator reads back
  EXPECT_DOUBLE_EQ(o.MarginTop, 2.25);
  EXPECT_EQ(o.Header, "Backup");
  EXPECT_EQ(o.Footer, "Confidential");
  EXPECT_EQ(o.PrintPageNumber, pnNone);
  EXPECT_EQ(o.PageNumAlign, taCenter);
}

TEST_F(PageSetupTest, AMarginThatIsNoNumberStopsTheStoreWhereItStands) {
  TPageSetupForm form(nullptr, printer);
  form.LoadFromOptions();
  SetTextOf(form.LeftEdit, "3");
  SetTextOf(form.RightEdit, "wide");
  SetTextOf(form.TopEdit, "4");
  EXPECT_THROW(form.StoreToOptions(), Exception);
  // Fields are stored one after another with no rollback. Left is already 3 when right fails, and
  // top, which comes later, keeps its default of 1.
  EXPECT_DOUBLE_EQ(printer.TextOptions.MarginLeft, 3.0);
  EXPECT_DOUBLE_EQ(printer.TextOptions.MarginTop, 1.0);
  // OK keeps the dialog open and says why.
  runner_.Play([](TDialogForm& dialog) { Press(static_cast<TPageSetupForm&>(dialog).OkButton()); });
  // The failed store leaves the dialog without a result, hence mrNone. The exception becomes one
  // message here instead of reaching the caller.
  EXPECT_EQ(ShowDialog(form), mrNone);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PageSetupTest, FontButtonsShowTheChosenFontAndUncheckedGroupsStoreMinusOne) {
  TPageSetupForm form(nullptr, printer);
  form.LoadFromOptions();
  TFontChooser previous = SetFontChooser([](TFont& font) {
    font.Name = "Courier New";
    font.Size = 12;
    return true;
  });
  Press(form.FtrFontBut);
  // A chooser that returns false means the user cancelled, and the header font must then stay as
  // it was.
  SetFontChooser([](TFont&) { return false; });
  Press(form.HdrFontBut);
  // The chooser is process-wide, so the earlier one is restored for later tests.
  SetFontChooser(previous);
  EXPECT_EQ(form.FtrFontBut->Caption(), "Courier New 12 pt");
  EXPECT_EQ(form.HdrFontBut->Caption(), "Times New Roman 18 pt");
  form.HdrCenterBut->SetChecked(false);
  form.StoreToOptions();
  EXPECT_EQ(printer.TextOptions.FooterFont.Name, "Courier New");
  EXPECT_EQ(printer.TextOptions.HeaderFont.Name, "Times New Roman");
  // With no button checked the group's index is -1, and that value is stored in the enum
  // unchanged. Code that switches on the alignment has to cope with it.
  EXPECT_EQ(static_cast<int>(printer.TextOptions.HeaderAlign), -1);

  Press(form.PrinterSetupBut);
  EXPECT_EQ(device.setup_dialogs, 1);
  Press(form.SetDefaultBut);
  EXPECT_EQ(Messages(), std::vector<std::string>(
                            {"Are you sure you want to save these values as the Default Settings?"}));
}

TEST_F(PageSetupTest, LoadedPassRoundsMarginsAndMatchesTheUnitsFactor) {
  printer.TextOptions.MarginBottom = 0.12345;
  // Rounds margins to three decimals, 0.12345 to 0.123, and sets the factor to 1 for inches.
  RunLoadedPass(printer);
  EXPECT_DOUBLE_EQ(printer.TextOptions.MarginBottom, 0.123);
  EXPECT_DOUBLE_EQ(printer.UnitsFactor(), 1.0);
  EXPECT_EQ(printer.TextOptions.PageNumFont, printer.TextOptions.FooterFont);
}

}  // namespace
}  // namespace quarno
