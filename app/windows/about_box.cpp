/*
 * Builds a tabbed dialog showing program credits, facts about the machine and a table of library
 * files. The constructor creates the pages and their labels first, then fills them from the facts
 * and places it was given, and last starts a one-second timer that rewrites the up-time through
 * clock_. That order is fixed by the labels, which have to exist before anything writes to them.
 * ShowAboutBox gathers the running system's facts and opens the dialog with the system's tick
 * count as its clock.
 */
#include "app/windows/about_box.hpp"
#include "app/windows/web_address.hpp"

#include <QHeaderView>

#include "controls/dialog/credit_panel.hpp"
#include "controls/dialog/hyper_label.hpp"
#include "platform/base/tick_count.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

namespace {

constexpr const char* kMailAddress = "mailto:quarno@quarno.example.org";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Makes a blank label for text that is set later. Its size is fixed, so a longer text does not
// widen it; at x = 170 it ends at 570, inside the 576 pixels of the tab control.
QLabel* Value(QWidget* parent, const char* name, int x, int y) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(x, y, 400, 16);
  return label;
}

}  // namespace

// The clock must be callable, because UpdateUpTime already calls it before the constructor ends.
// It is moved into clock_, so code in the body has to use the member and not the parameter.
TAboutForm::TAboutForm(QWidget* parent, const TSystemFacts& facts, const TLibraryPlaces& places,
                       std::function<std::uint64_t()> clock)
    : TQuarnoDialog(parent, "TAboutForm", "About", 592, 398), clock_(std::move(clock)) {
  SetPosition(poOwnerFormCenter);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl1");
  PageControl->setGeometry(8, 8, 576, 346);
  tshAbout = AddPage(PageControl, "About");
  tshSystem = AddPage(PageControl, "System Information");
  tshVersions = AddPage(PageControl, "DLLs Version");
  BuildAboutPage();
  BuildSystemPage();

  auto* close = AddButton(this, "CloseButton", "Close", 509, 364);
  close->setToolTip("Click here to close the dialog.");
  close->OnClick = [this](QObject*) { CloseWith(mrCancel); };
  cancel_ = close;

  // The credits roll whenever their page is shown; leaving it lets them run on.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    // The page is compared by its widget and not by its index, so the tabs can be reordered
    // without changing this test.
    if (PageControl->widget(index) == tshAbout) CreditsPanel->SetActive(true);
  });
  // The signal is connected after the pages were added, so the credits of the first page are
  // started by hand.
  CreditsPanel->SetActive(true);

  // The timer first fires after a full second; this call fills the label until then. It needs
  // lblUpTime, which BuildSystemPage creates.
  UpdateUpTime();
  BuildVersionsPage(places);
  ShowSystemInformation(facts);
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, [this] { UpdateUpTime(); });
  Timer1.start();
}

void TAboutForm::BuildAboutPage() {
  auto* name = AddLabel(tshAbout, "Quarno", 16, 12, "lblName");
  // A copy of the label's font is enlarged, which keeps the family and other attributes the label
  // already had.
  QFont big = name->font();
  big.setPointSize(20);
  big.setBold(true);
  name->setFont(big);
  // Setting a font does not resize a label that stands outside a layout, so the larger text would
  // be cut without this.
  name->adjustSize();
  AddLabel(tshAbout, "version 1.2", 16, 50, "lblVersion");
  AddLabel(tshAbout, QString::fromUtf8("Copyright \u00a9 the Quarno developers"), 16, 70,
           "lblCopyright");
  WebLink = new THyperLabel(tshAbout);
  WebLink->setObjectName("WebLink");
  WebLink->SetCaption(kWebSiteAddress);
  WebLink->SetURL(kWebSiteAddress);
  WebLink->setGeometry(16, 96, 240, 16);
  MailLink = new THyperLabel(tshAbout);
  MailLink->setObjectName("MailLink");
  MailLink->SetCaption("quarno@quarno.example.org");
  MailLink->SetURL(kMailAddress);
  MailLink->setGeometry(16, 116, 240, 16);

  CreditsPanel = new TCRPanel(tshAbout);
  CreditsPanel->setObjectName("CreditsPanel");
  CreditsPanel->setGeometry(272, 12, 284, 292);
  CreditsPanel->SetColor(clWhite);
  CreditsPanel->SetInterval(50);
  CreditsPanel->SetStrings({"<b>Quarno 1.2</b>", "", "Thanks to", "", "zlib and bzip2",
                            "libarchive and libgcab", "Qt", "DejaVu fonts", "",
                            "and everyone who reported a fault", "", "<b>Enjoy!</b>"});
}

void TAboutForm::BuildSystemPage() {
  AddLabel(tshSystem, "Computer", 16, 12, "lblComputerCaption");
  // The value labels of a group stand 18 pixels apart and are 16 high, which leaves a gap of 2:
  // the system group runs 40, 58, 76 and so on to 148.
  lblComputerName = Value(tshSystem, "lblComputerName", 170, 12);
  AddLabel(tshSystem, "System", 16, 40, "lblSystemCaption");
  lblOperatingSystem = Value(tshSystem, "lblOperatingSystem", 170, 40);
  lblWindowsVersion = Value(tshSystem, "lblWindowsVersion", 170, 58);
  lblPlusVersionNumber = Value(tshSystem, "lblPlusVersionNumber", 170, 76);
  lblCurrentType = Value(tshSystem, "lblCurrentType", 170, 94);
  lblIdentifier = Value(tshSystem, "lblIdentifier", 170, 112);
  lblTotalMemory = Value(tshSystem, "lblTotalMemory", 170, 130);
  lblUpTime = Value(tshSystem, "lblUpTime", 170, 148);
  // These two lines stay hidden until ShowSystemInformation has texts for them.
  lblCurrentType->hide();
  lblIdentifier->hide();
  AddLabel(tshSystem, "CPU", 16, 176, "lblCpuCaption");
  lblCPU1 = Value(tshSystem, "lblCPU1", 170, 176);
  lblCPU2 = Value(tshSystem, "lblCPU2", 170, 194);
  lblCPU3 = Value(tshSystem, "lblCPU3", 170, 212);
  lblCPU4 = Value(tshSystem, "lblCPU4", 170, 230);
  AddLabel(tshSystem, "Windows registered to", 16, 258, "lblOwnerCaption");
  lblRegisteredOwner = Value(tshSystem, "lblRegisteredOwner", 170, 258);
  lblRegisteredOrganisation = Value(tshSystem, "lblRegisteredOrganisation", 170, 276);
  lblProductId = Value(tshSystem, "lblProductId", 170, 294);
}

void TAboutForm::BuildVersionsPage(const TLibraryPlaces& places) {
  lvFileVersions = new QTreeWidget(tshVersions);
  lvFileVersions->setObjectName("lvFileVersions");
  lvFileVersions->setGeometry(8, 8, 556, 300);
  lvFileVersions->setRootIsDecorated(false);
  lvFileVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFileVersions->setHeaderLabels({"File", "Size (bytes)", "Version", "Folder"});
  // The widths add up to 550, just under the 556 pixels of the list, and their number must match
  // the header labels and the loop below.
  const int widths[] = {150, 100, 100, 200};
  for (int i = 0; i < 4; ++i) lvFileVersions->setColumnWidth(i, widths[i]);
  lvFileVersions->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  std::vector<TLibraryRow> rows;
  // A library adds one row for each place that holds it and none when it is absent, so the 17
  // names and three places give at most 51 rows.
  for (const auto& name : AboutLibraryNames()) AddFileVersionRows(name, places, rows);
  for (const auto& row : rows) {
    // Passing the list as parent both appends the item and makes the list its owner, so nothing
    // here deletes it.
    auto* item = new QTreeWidgetItem(
        lvFileVersions, {Q(row.name), Q(row.size), Q(row.version), Q(row.folder)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Writes the facts into labels made by BuildSystemPage, which must have run. Numeric facts such as
// the memory size, clock and caches pass through text helpers first; the others are shown as they
// come.
void TAboutForm::ShowSystemInformation(const TSystemFacts& facts) {
  // This system always knows its machine type and processor model, so both
  // lines are shown.
  lblCurrentType->show();
  lblIdentifier->show();
  lblOperatingSystem->setText(Q(facts.operating_system));
  lblIdentifier->setText(Q(facts.identifier));
  lblWindowsVersion->setText(
      Q(WindowsVersionText(facts.major, facts.minor, facts.build, facts.service_pack)));
  lblComputerName->setText(Q(facts.computer_name));
  lblPlusVersionNumber->setText(Q(facts.plus_version));
  lblCurrentType->setText(Q(facts.current_type));
  lblRegisteredOwner->setText(Q(facts.registered_owner));
  lblRegisteredOrganisation->setText(Q(facts.registered_organisation));
  lblProductId->setText(Q(facts.product_id));
  lblTotalMemory->setText(Q(TotalMemoryText(facts.total_memory)));
  lblCPU1->setText(Q(facts.cpu_vendor));
  lblCPU2->setText(Q(CpuClockText(facts.cpu_brand, facts.cpu_mhz)));
  lblCPU3->setText(Q(L1CacheText(facts.l1_data_cache, facts.l1_code_cache)));
  lblCPU4->setText(Q(L2CacheText(facts.l2_cache)));
}

// Runs once from the constructor and then on every tick. It asks the clock afresh each time
// instead of adding a second, so late ticks cause no drift.
void TAboutForm::UpdateUpTime() { lblUpTime->setText(Q(UpTimeText(clock_()))); }

void ShowAboutBox(QWidget* owner) {
  // The form is a local object, so its timer and child widgets end with this function.
  TAboutForm form(owner, ReadSystemFacts(), DefaultLibraryPlaces(),
                  [] { return GetTickCount64(); });
  ShowDialog(form);
}

}  // namespace quarno
