// The window furniture: status bar, list views, splitter, tool bar, hint
// window and the drawn menu, each in a state a user sees.
#include <memory>

#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "controls/furniture/ext_list_view.hpp"
#include "controls/furniture/flat_hint_window.hpp"
#include "controls/furniture/splitter.hpp"
#include "controls/furniture/status_bar.hpp"
#include "controls/menus/flat_main_menu.hpp"
#include "controls/furniture/tool_bar.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

using Panel = TfxStatusPanel;

QUARNO_GALLERY_SHOT("TfxStatusBar", [] {
  auto bar = std::make_unique<TfxStatusBar>();
  bar->resize(520, 20);
  // Add returns a reference to the new panel, which is then set up through it. Each reference is
  // finished with before the next Add, so nothing here relies on one staying valid while the
  // collection grows. Keep that order when adding panels.
  Panel& gauge = bar->Panels().Add();
  gauge.SetWidth(100);
  gauge.SetPanelType(Panel::sptGauge);
  gauge.GaugeAttrs()->SetPosition(42);
  Panel& text = bar->Panels().Add();
  text.SetWidth(120);
  text.SetText("Extracting...");
  Panel& path = bar->Panels().Add();
  path.SetWidth(110);
  path.SetPanelType(Panel::sptEllipsisPath);
  // 39 characters in a panel 110 pixels wide leave under 3 pixels each, so the path has to be
  // shortened.
  path.SetText("/home/user/archives/backup/2026/old.zip");
  Panel& caps = bar->Panels().Add();
  caps.SetPanelType(Panel::sptCapsLock);
  Panel& num = bar->Panels().Add();
  num.SetPanelType(Panel::sptNumLock);
  Panel& time = bar->Panels().Add();
  time.SetTimeFormat("hh:nn");
  time.SetPanelType(Panel::sptTime);
  return std::unique_ptr<QWidget>(std::move(bar));
});

QUARNO_GALLERY_SHOT("TfxStatusBar-busy", [] {
  auto bar = std::make_unique<TfxStatusBar>();
  bar->resize(300, 20);
  bar->SetColor(RGB(0xE0, 0xE8, 0xF0));
  Panel& gauge = bar->Panels().Add();
  gauge.SetWidth(100);
  gauge.GaugeAttrs()->SetStyle(TfxGaugeAttrs::gsIndeterminate2);
  gauge.GaugeAttrs()->SetSpeed(6);
  gauge.SetPanelType(Panel::sptGauge);
  gauge.SetEnabled(true);
  // Advances the moving gauge by hand, so the frame depends on eight ticks and not on elapsed
  // time. The gauge must already have its style, speed and type and be enabled. The text panel is
  // added afterwards and takes no part in the ticks.
  for (int i = 0; i < 8; ++i) bar->Panels().Tick();
  Panel& text = bar->Panels().Add();
  text.SetText("Testing archive");
  return std::unique_ptr<QWidget>(std::move(bar));
});

// Declared early because the owner-data list below uses it before its definition. The images
// belong to the owner passed in, so that object must live as long as anything that draws with
// them.
TImageList* MenuImages(QObject* owner);

// Gives a list three columns and four rows. The first string of a row is the caption and the other
// two are sub-items, so each row needs exactly one string per column: row[1] and row[2] are read
// without a check.
void FillFiles(TfxEnhListView& list) {
  list.AddColumn("Name", 120);
  list.AddColumn("Size", 70).Alignment = Qt::AlignRight;
  list.AddColumn("Modified", 110);
  // Opens an update that EndItemUpdate closes after the last row. The two calls must stay paired,
  // so an early return must not be put between them.
  list.BeginItemUpdate();
  for (const auto& row : std::vector<std::vector<std::string>>{
           {"readme.txt", "9 KB", "2/1/2026 10:00"}, {"setup.exe", "1,204 KB", "12/24/2025 9:30"},
           {"data.bin", "10 KB", "1/15/2026 18:45"}, {"notes.md", "2 KB", "3/3/2024 8:00"}}) {
    list.AddItem(TListItem{row[0], {row[1], row[2]}});
  }
  list.EndItemUpdate();
}

QUARNO_GALLERY_SHOT("TfxEnhListView-sorted", [] {
  auto list = std::make_unique<TfxEnhListView>();
  list->SetAutoColumnSort(TfxEnhListView::acsSortToggle);
  list->SetShowSortArrows(true);
  FillFiles(*list);
  // Stands in for a click on the Size header, so it needs the sort mode, the columns and the rows
  // in place. The sizes tell the kinds of comparison apart: as text they rise 1,204 KB, 10 KB, 2
  // KB, 9 KB, but as numbers 2, 9, 10, 1,204.
  list->ColumnClicked(1);
  list->SelectItem(1);
  list->resize(320, 140);
  return std::unique_ptr<QWidget>(std::move(list));
});

QUARNO_GALLERY_SHOT("TfxEnhListView-ownerdraw", [] {
  auto list = std::make_unique<TfxEnhListView>();
  list->SetStyle(TfxEnhListView::lvOwnerDrawFixed);
  // The list need not have the focus when it is grabbed, so the selected row must stay marked
  // without it.
  list->SetHideSelection(false);
  FillFiles(*list);
  list->SelectItem(2);
  list->resize(320, 140);
  return std::unique_ptr<QWidget>(std::move(list));
});

QUARNO_GALLERY_SHOT("TCustomExtListView-ownerdata", [] {
  auto list = std::make_unique<TCustomExtListView>();
  list->AddColumn("Name", 120);
  list->AddColumn("Size", 80);
  list->AddColumn("Path", 100);
  list->SetExtendedStyles(TCustomExtListView::lvxGridLines | TCustomExtListView::lvxHeaderDragDrop);
  // Makes each row on request, so none of the 100000 has to be stored. Row 9, for example, becomes
  // "member9.dat", "4608 B" and "data\part2", since 9 * 512 is 4608 and 9 % 7 is 2. It is set
  // before the mode and the count, so the list has an answer ready from its first request.
  list->OnGetItem = [](int index, TListItem& item) {
    item.Caption = "member" + std::to_string(index) + ".dat";
    item.SubItems = {std::to_string(index * 512) + " B", "data\\part" + std::to_string(index % 7)};
  };
  list->SetOwnerData(true);
  list->SetItemsCount(100000);
  // Changes only the order shown: Name, Path, Size. The callback still fills the sub-items in the
  // order the columns were added.
  list->SetColumnsOrder({0, 2, 1});
  list->SetSmallImages(MenuImages(list.get()));
  list->SetColumnImage(1, 1, ciaRightOfText);
  list->resize(320, 160);
  return std::unique_ptr<QWidget>(std::move(list));
});

// Two panes and a splitter between them, as the main window has them.
std::unique_ptr<QWidget> SplitPanes(TfxSplitter::TfxButtonStyle style, bool collapsed) {
  auto window = std::make_unique<QWidget>();
  window->resize(260, 140);
  auto* layout = new TAlignLayout(window.get());
  auto* tree = new QWidget(window.get());
  tree->setStyleSheet("background: white");
  tree->resize(90, 10);
  auto* splitter = new TfxSplitter(window.get());
  splitter->SetMinSize(1);
  splitter->SetButtonStyle(style);
  splitter->resize(style == TfxSplitter::bsWindows ? 14 : 10, 10);
  auto* list = new QWidget(window.get());
  list->setStyleSheet("background: #f4f4f4");
  // The order of these calls is the order from left to right: the tree at the edge, the splitter
  // against it, and the list in what remains. With a 90 pixel tree and a 10 pixel splitter, the
  // list gets 160 of the 260 pixels.
  layout->AddWidget(tree, alLeft);
  layout->AddWidget(splitter, alLeft);
  layout->AddWidget(list, alClient);
  layout->Realign();
  // True folds the pane away here, while for TfxToolBar below false is the collapsed state. The
  // call comes after Realign, so the panes already have their places.
  if (collapsed) splitter->SetMaximized(true);
  return window;
}

QUARNO_GALLERY_SHOT("TfxSplitter", [] { return SplitPanes(TfxSplitter::bsNetscape, false); });
QUARNO_GALLERY_SHOT("TfxSplitter-collapsed", [] { return SplitPanes(TfxSplitter::bsNetscape, true); });
QUARNO_GALLERY_SHOT("TfxSplitter-windows", [] { return SplitPanes(TfxSplitter::bsWindows, false); });

// The main window's three bars, the middle one collapsed to its tab.
QUARNO_GALLERY_SHOT("TfxToolBar", [] {
  auto window = std::make_unique<QWidget>();
  window->resize(320, 90);
  auto* layout = new TAlignLayout(window.get());
  for (const char* caption : {"Main bar", "Additional bar", "View bar"}) {
    auto* bar = new TfxToolBar(window.get());
    bar->SetCaption(caption);
    for (const char* text : {"Open", "New", "Extract", "Test"}) {
      // Made without a parent, so its lifetime rests on AddControl taking it over.
      auto* button = new QToolButton;
      button->setText(text);
      button->setAutoRaise(true);
      bar->AddControl(button);
    }
    layout->AddWidget(bar, alTop);
    // The caption is a plain character pointer, and comparing it directly with the literal would
    // compare addresses. The std::string makes it a comparison of text.
    if (std::string(caption) == "Additional bar") bar->SetMaximized(false);
  }
  layout->AddWidget(new QWidget(window.get()), alClient);
  layout->Realign();
  return window;
});

QUARNO_GALLERY_SHOT("TfxToolBar-vertical", [] {
  auto window = std::make_unique<QWidget>();
  window->resize(120, 160);
  auto* layout = new TAlignLayout(window.get());
  // The first pass leaves its bar open and the second collapses it, so both forms stand side by
  // side. The button is added before the collapse, so the folded bar has contents too.
  for (bool expanded : {true, false}) {
    auto* bar = new TfxToolBar(window.get());
    bar->SetCaption("View bar");
    bar->SetEdgeBorders(TfxToolBar::ebLeft);
    bar->resize(30, 160);
    layout->AddWidget(bar, alLeft);
    auto* button = new QToolButton;
    button->setText("A");
    bar->AddControl(button);
    if (!expanded) bar->SetMaximized(false);
  }
  layout->Realign();
  return window;
});

// The hint window as it opens beside a pointer in two corners of the screen.
std::unique_ptr<QWidget> Hint(QPoint pointer) {
  auto window = std::make_unique<TFlatHintWindow>();
  // HintRect works out size and place from the text and the pointer. The second shot passes (5000,
  // 5000), beyond the edge of a usual screen, so the rectangle has to be brought back into view.
  window->setGeometry(window->HintRect("Adds the selected files to the archive that is open", pointer));
  return window;
}

QUARNO_GALLERY_SHOT("TFlatHintWindow", [] { return Hint(QPoint(10, 10)); });
QUARNO_GALLERY_SHOT("TFlatHintWindow-bottomright", [] { return Hint(QPoint(5000, 5000)); });

// Small coloured squares standing in for the main window's image list.
TImageList* MenuImages(QObject* owner) {
  // Builds three 16 by 16 pictures, each a 12 by 12 square inside a white border two pixels wide.
  // Their order gives the index: 0 red, 1 blue, 2 green. FileMenu uses 0 and 1, so reordering the
  // colours changes its pictures.
  auto* images = new TImageList(owner);
  for (QColor color : {QColor(200, 40, 40), QColor(40, 120, 200), QColor(40, 160, 60)}) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 2; y < 14; ++y) {
      for (int x = 2; x < 14; ++x) image.setPixel(x, y, color.rgb());
    }
    images->Add(image);
  }
  return images;
}

// The drop-down of the main window's "File" menu in a selection style.
std::unique_ptr<QWidget> FileMenu(TFlatMenuStyle style) {
  auto bar = std::make_unique<QMenuBar>();
  auto* menu = new TFlatMainMenu(bar.get());
  QMenu* file = bar->addMenu("&File");
  QAction* open = file->addAction("&Open archive...");
  open->setShortcut(QKeySequence("Ctrl+O"));
  TFlatMainMenu::SetImageIndex(open, 0);
  QAction* add = file->addAction("&Add files");
  TFlatMainMenu::SetImageIndex(add, 1);
  file->addSeparator();
  QAction* wrap = file->addAction("&Wrap lines");
  wrap->setCheckable(true);
  wrap->setChecked(true);
  QAction* off = file->addAction("&Repair");
  off->setEnabled(false);
  file->addAction("E&xit")->setShortcut(QKeySequence("Alt+X"));
  menu->SetShowCheckMarks(false);
  menu->SetImages(MenuImages(menu));
  menu->SetStyle(style);
  menu->Attach(bar.get());
  // Highlights an entry without a pointer, so the selection style can be seen.
  file->setActiveAction(add);
  // The menu is never opened with popup(), which would have sized it, so it takes its preferred
  // size here.
  file->resize(file->sizeHint());
  // The menu outlives the gallery's grab only as the bar's child.
  file->setParent(nullptr, Qt::Widget);
  // Turns ownership round. The bar created the menu as its child, so the menu had to be detached
  // first or each would be the other's parent. The bar now goes with the menu, and with it the
  // TFlatMainMenu and its images. Without release() the unique_ptr would delete the bar on return.
  QMenuBar* owner = bar.release();
  owner->setParent(file);
  // A child that was not hidden explicitly would appear inside the menu when the menu is shown.
  owner->hide();
  return std::unique_ptr<QWidget>(file);
}

QUARNO_GALLERY_SHOT("TFlatMainMenu-btnlowered", [] { return FileMenu(msBtnLowered); });
QUARNO_GALLERY_SHOT("TFlatMainMenu-xp", [] { return FileMenu(msXP); });
QUARNO_GALLERY_SHOT("TFlatMainMenu-btnraised", [] { return FileMenu(msBtnRaised); });

QUARNO_GALLERY_SHOT("TFlatMainMenu-bar", [] {
  auto bar = std::make_unique<QMenuBar>();
  auto* menu = new TFlatMainMenu(bar.get());
  // The menus stay empty because only the bar is pictured. They exist before Attach, as in
  // FileMenu.
  for (const char* title : {"&File", "&Actions", "&Tools", "&View", "&Help"}) bar->addMenu(title);
  menu->SetImages(MenuImages(menu));
  menu->Attach(bar.get());
  bar->resize(420, 22);
  return std::unique_ptr<QWidget>(std::move(bar));
});

}  // namespace
}  // namespace quarno
