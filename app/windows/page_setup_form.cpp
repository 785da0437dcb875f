/*
 * Edits a printer's page settings through text boxes, radio groups and font buttons.
 * LoadFromOptions copies the settings into the controls and three working fonts, and
 * StoreToOptions reads them back. A font button changes its working font, which reaches the
 * options when they are stored. A radio group is a list of buttons whose index doubles as the
 * numeric value of the setting. OK stores first and closes the dialog when that succeeds, while
 * RunLoadedPass loads and stores without showing the form.
 */
#include "app/windows/page_setup_form.hpp"

#include <QFontDialog>

#include "app/windows/preview_printer.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Holds the replacement for the font dialog. It is created on first use and starts empty, which
// makes ChooseFont fall back to Qt's own dialog.
TFontChooser& Chooser() {
  static TFontChooser chooser;
  return chooser;
}

// Returns whether a font was chosen. With Qt's dialog, a cancelled choice leaves the font as it
// was.
bool ChooseFont(TFont& font) {
  if (Chooser()) return Chooser()(font);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font));
  // A QFont carries no colour, so the old one is handed over to the new font.
  if (ok) font = FromQFont(chosen, font.Color);
  return ok;
}

// Shows three decimals, so 0.75 becomes "0.750" and 1234.5 becomes "1,234.500". Finer digits are
// lost once a margin has been through its edit.
std::string MarginText(double value) { return FormatFloat("#,##0.000", value); }

// The number as the margin edits show it; the thousands separators they add
// are taken out again.
double MarginValue(const QLineEdit* edit) {
  std::string text = TextOf(edit);
  // "1,234.500" becomes "1234.500" here, which the conversion can read.
  std::erase(text, ',');
  return StrToFloat(text);
}

}  // namespace

// Installs a chooser and returns the one before it, so a caller can put that back afterwards. An
// empty chooser brings Qt's dialog back.
TFontChooser SetFontChooser(TFontChooser chooser) {
  TFontChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

// Only builds the controls. Their values come from LoadFromOptions, which has to run before the
// form is shown or stored.
TPageSetupForm::TPageSetupForm(QWidget* parent, TPreviewPrinter& printer)
    : TQuarnoDialog(parent, "TPageSetupForm", "Page Setup", 470, 420),
      printer_(printer),
      options_(printer.TextOptions) {
  QWidget* units = AddPanel(this, "UnitsGroup", 8, 8, 140, 56);
  InchBut = AddRadio(units, "InchBut", "Inches", 4, 4, 120);
  CentBut = AddRadio(units, "CentBut", "Centimeters", 4, 28, 120);
  // The order in this list matters, not the place on screen: the index is cast to TUnits when
  // storing. The other groups work the same way with their own types, so a button moved within its
  // list would stand for another value.
  units_ = {InchBut, CentBut};

  AddLabel(this, "Left:", 160, 12);
  LeftEdit = AddEdit(this, "LeftEdit", 200, 8, 70);
  AddLabel(this, "Right:", 290, 12);
  RightEdit = AddEdit(this, "RightEdit", 340, 8, 70);
  AddLabel(this, "Top:", 160, 40);
  TopEdit = AddEdit(this, "TopEdit", 200, 36, 70);
  AddLabel(this, "Bottom:", 290, 40);
  BotEdit = AddEdit(this, "BotEdit", 340, 36, 70);

  QWidget* orientation = AddPanel(this, "OrientationGroup", 8, 72, 200, 56);
  PortBut = AddRadio(orientation, "PortBut", "Portrait", 4, 4, 110);
  LandBut = AddRadio(orientation, "LandBut", "Landscape", 4, 28, 110);
  orientation_ = {PortBut, LandBut};
  PortShape = AddShape(orientation, "PortShape", QRect(150, 4, 30, 40));
  LandShape = AddShape(orientation, "LandShape", QRect(140, 10, 40, 30));
  // Either button refreshes the picture of the page, as a click on one changes which shape belongs
  // there.
  for (auto* button : orientation_) button->OnClick = [this](QObject*) { ShowShape(); };

  // The block's pointers are copied into the form's named members, while the align list is kept
  // whole for CheckTag and CheckedTag. The footer below follows the same pattern.
  const TextBlock header = AddTextBlock("Header", "Hdr", 136, header_font_);
  HeaderEdit = header.text;
  HdrMarginEdit = header.margin;
  header_align_ = header.align;
  HdrLeftBut = header.align[0];
  HdrRightBut = header.align[1];
  HdrCenterBut = header.align[2];
  HdrFontBut = header.font;

  const TextBlock footer = AddTextBlock("Footer", "Ftr", 224, footer_font_);
  FooterEdit = footer.text;
  FtrMarginEdit = footer.margin;
  footer_align_ = footer.align;
  FtrLeftBut = footer.align[0];
  FtrRightBut = footer.align[1];
  FtrCenterBut = footer.align[2];
  FtrFontBut = footer.font;

  QWidget* page_number = AddPanel(this, "PageNumberGroup", 8, 314, 240, 24);
  PageBotBut = AddRadio(page_number, "PageBotBut", "Bottom", 0, 2, 76);
  PageTopBut = AddRadio(page_number, "PageTopBut", "Top", 80, 2, 60);
  PageNoneBut = AddRadio(page_number, "PageNoneBut", "None", 150, 2, 70);
  page_number_ = {PageBotBut, PageTopBut, PageNoneBut};
  QWidget* page_align = AddPanel(this, "PageAlignGroup", 250, 314, 220, 24);
  PageLeftBut = AddRadio(page_align, "PageLeftBut", "Left", 0, 2, 60);
  PageRightBut = AddRadio(page_align, "PageRightBut", "Right", 66, 2, 66);
  PageCenterBut = AddRadio(page_align, "PageCenterBut", "Center", 136, 2, 76);
  page_num_align_ = {PageLeftBut, PageRightBut, PageCenterBut};
  AddLabel(this, "Page Number Text (%d = Page)", 8, 346);
  PageNumEdit = AddEdit(this, "PageNumEdit", 200, 342, 56);
  PageNumFontBut = AddFontButton(this, "PageNumFontBut", 262, 340, page_num_font_);

  PrinterSetupBut = AddButton(this, "PrinterSetupBut", "Setup...", 8, 384);
  PrinterSetupBut->OnClick = [](QObject*) { CurrentPrintDevice().SetupDialog(); };
  SetDefaultBut = AddButton(this, "SetDefaultBut", "Set Default", 104, 384, 100);
  SetDefaultBut->OnClick = [](QObject*) {
    // Where defaults would be kept was never settled: the question is asked
    // and nothing is stored.
    MessageDlg("Are you sure you want to save these values as the Default Settings?",
               mtWarning, {mbYes, mbNo, mbCancel});
  };
  AddOkCancel("OK", 384);
}

QFrame* TPageSetupForm::AddShape(QWidget* parent, const char* name, const QRect& geometry) {
  auto* shape = new QFrame(parent);
  shape->setObjectName(name);
  shape->setGeometry(geometry);
  shape->setFrameStyle(QFrame::Box | QFrame::Plain);
  return shape;
}

// The header's or footer's text, margin, alignment and font, named with the
// prefix ("Hdr" gives "HdrMarginEdit", "HdrLeftBut", ...).
TPageSetupForm::TextBlock TPageSetupForm::AddTextBlock(const QString& caption, const QString& prefix,
                                                       int y, TFont& font) {
  // Returns a byte array whose constData() pointer lasts until the end of the calling statement.
  // Each name is therefore built inside the call that uses it and not kept in a pointer.
  const auto name = [&](const char* rest) { return (prefix + rest).toLatin1(); };
  TextBlock block;
  AddLabel(this, caption + ":", 8, y + 4);
  block.text = AddEdit(this, (caption + "Edit").toLatin1().constData(), 70, y, 200);
  AddLabel(this, "Margin:", 280, y + 4);
  block.margin = AddEdit(this, name("MarginEdit").constData(), 330, y, 60);
  QWidget* panel = AddPanel(this, (caption + "AlignGroup").toLatin1().constData(), 70, y + 26, 300, 24);
  // Left, right, center is the order the alignment values are stored in; the constructor also
  // picks the buttons out by these positions.
  block.align = {AddRadio(panel, name("LeftBut").constData(), "Left", 0, 2, 70),
                 AddRadio(panel, name("RightBut").constData(), "Right", 80, 2, 70),
                 AddRadio(panel, name("CenterBut").constData(), "Center", 160, 2, 80)};
  block.font = AddFontButton(this, name("FontBut").constData(), 8, y + 54, font);
  return block;
}

// Ties a button to one working font. The font is held by reference and changed on a click, so it
// must live as long as the button; the callers pass members of the form.
TQyAqua* TPageSetupForm::AddFontButton(QWidget* parent, const char* name, int x, int y,
                                       TFont& font) {
  TQyAqua* button = AddButton(parent, name, "Font...", x, y, 200);
  button->OnClick = [this, button, &font](QObject*) {
    // The caption is rewritten only when a font was really chosen.
    if (ChooseFont(font)) ShowFont(button, font);
  };
  return button;
}

// Puts the font's name and size on the button, in the form "Arial 10 pt".
void TPageSetupForm::ShowFont(TQyAqua* button, const TFont& font) {
  button->SetCaption(QString("%1 %2 pt").arg(QString::fromStdString(font.Name)).arg(font.Size));
}

// Sets every button of the group, so the one matching the tag is checked and the others are
// cleared. A tag outside the list, such as -1, leaves none checked.
void TPageSetupForm::CheckTag(const Group& group, int tag) {
  for (size_t i = 0; i < group.size(); ++i) group[i]->SetChecked(static_cast<int>(i) == tag);
}

// The reverse of CheckTag: gives the index of the first checked button, or -1 when there is none.
int TPageSetupForm::CheckedTag(const Group& group) {
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i]->Checked()) return static_cast<int>(i);
  return -1;
}

// Both shapes depend on the landscape button alone, so exactly one is chosen, and it is the
// portrait one when neither button is checked.
void TPageSetupForm::ShowShape() {
  PortShape->setVisible(!LandBut->Checked());
  LandShape->setVisible(LandBut->Checked());
}

// Fills every control from the printer and its options. A setting added here needs its counterpart
// in StoreToOptions, or an edit to it would be lost.
void TPageSetupForm::LoadFromOptions() {
  CheckTag(units_, printer_.Units());
  SetTextOf(LeftEdit, MarginText(options_.MarginLeft));
  SetTextOf(RightEdit, MarginText(options_.MarginRight));
  SetTextOf(TopEdit, MarginText(options_.MarginTop));
  SetTextOf(BotEdit, MarginText(options_.MarginBottom));
  CheckTag(orientation_, printer_.Orientation);
  // Brings the page shape in line with the orientation just set, without waiting for a click.
  ShowShape();
  SetTextOf(HeaderEdit, options_.Header);
  SetTextOf(HdrMarginEdit, MarginText(options_.HeaderMargin));
  CheckTag(header_align_, options_.HeaderAlign);
  SetTextOf(FooterEdit, options_.Footer);
  SetTextOf(FtrMarginEdit, MarginText(options_.FooterMargin));
  CheckTag(footer_align_, options_.FooterAlign);
  CheckTag(page_number_, options_.PrintPageNumber);
  CheckTag(page_num_align_, options_.PageNumAlign);
  SetTextOf(PageNumEdit, options_.PageNumText);
  // The buttons edit these copies, so a font chosen in a dialog that is then cancelled does not
  // reach the options.
  header_font_ = options_.HeaderFont;
  footer_font_ = options_.FooterFont;
  page_num_font_ = options_.PageNumFont;
  ShowFont(HdrFontBut, header_font_);
  ShowFont(FtrFontBut, footer_font_);
  ShowFont(PageNumFontBut, page_num_font_);
}

// Reads the controls back in the same order as they were loaded. The units and the orientation
// belong to the printer itself, the rest to its text options.
void TPageSetupForm::StoreToOptions() {
  printer_.SetUnits(static_cast<TUnits>(CheckedTag(units_)));
  options_.MarginLeft = MarginValue(LeftEdit);
  options_.MarginRight = MarginValue(RightEdit);
  options_.MarginTop = MarginValue(TopEdit);
  options_.MarginBottom = MarginValue(BotEdit);
  printer_.Orientation = static_cast<TPrinterOrientation>(CheckedTag(orientation_));
  options_.Header = TextOf(HeaderEdit);
  options_.HeaderMargin = MarginValue(HdrMarginEdit);
  options_.HeaderAlign = static_cast<TPrintAlignment>(CheckedTag(header_align_));
  options_.Footer = TextOf(FooterEdit);
  options_.FooterMargin = MarginValue(FtrMarginEdit);
  options_.FooterAlign = static_cast<TPrintAlignment>(CheckedTag(footer_align_));
  options_.PrintPageNumber = static_cast<TPrintPageNumber>(CheckedTag(page_number_));
  options_.PageNumAlign = static_cast<TPrintAlignment>(CheckedTag(page_num_align_));
  options_.PageNumText = TextOf(PageNumEdit);
  options_.HeaderFont = header_font_;
  options_.FooterFont = footer_font_;
  options_.PageNumFont = page_num_font_;
}

// An Exception raised while storing, as by a margin that is not a number, is shown as a message
// and the dialog stays open for a correction.
void TPageSetupForm::OkClicked() {
  try {
    StoreToOptions();
  } catch (const Exception& e) {
    ShowMessage(e.Message());
    return;
  }
  CloseWith(mrOk);
}

// Sends the settings through the controls and back with no dialog on screen. Margins come out as
// their edits show them, so 0.12345 is stored as 0.123.
void RunLoadedPass(TPreviewPrinter& printer) {
  TPageSetupForm form(nullptr, printer);
  form.LoadFromOptions();
  form.StoreToOptions();
}

}  // namespace quarno
