#include "app/main_form.hpp"
#include "app/windows/web_address.hpp"

#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QMenuBar>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>

#include "app/association_offer.hpp"
#include "app/command_states.hpp"
#include "app/command_launcher.hpp"
#include "app/dialog_commands.hpp"
#include "app/main_layout.hpp"
#include "app/menu_images.hpp"
#include "app/slot_guard.hpp"
#include "app/view_pane.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_list.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "controls/engine_views/qt_icon_provider.hpp"
#include "controls/furniture/flat_hint.hpp"
#include "controls/furniture/align_layout.hpp"
#include "controls/furniture/splitter.hpp"
#include "controls/furniture/status_bar.hpp"
#include "controls/furniture/status_panel.hpp"
#include "controls/furniture/status_panels.hpp"
#include "controls/furniture/tool_bar.hpp"
#include "controls/menus/flat_main_menu.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "controls/storage/form_storage.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/associations.hpp"
#include "engine/engine_globals.hpp"
#include "engine/command_line.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_file_operation.hpp"
#include "shell/shell_item_data.hpp"
#include "shell/shell_tree_node.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

constexpr int kGaugePanel = 0;
constexpr int kTextPanel = 1;
// How long the start waits for the window to be put on screen before it
// says what it has to say anyway: tries of a few milliseconds each.
constexpr int kFirstPaintTries = 300;
constexpr int kFirstPaintWait = 10;

// A member's name inside its archive: its stored folder with its trailing "\"
// followed by the name.
std::string MemberName(const ContentType& member) {
  std::string path = member.Path;
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + member.Name;
}

// Where an extracted member lands under folder; empty when its name would
// leave the folder.
std::string ExtractedPath(const std::string& folder, const std::string& member) {
  std::string relative = member;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const fs::path joined = (fs::path(folder) / fs::path(relative).relative_path()).lexically_normal();
  const std::string text = joined.string();
  const std::string base = fs::path(folder).lexically_normal().string();
  if (text.compare(0, base.size(), base) != 0) return {};
  return text;
}

void SetVisibleIfChanged(QWidget* widget, bool visible) {
  if (widget->isVisibleTo(widget->parentWidget()) != visible) widget->setVisible(visible);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TForm(parent), ark_dir_(std::make_unique<TArkDir>()) {
  setObjectName("MainForm");
  SetClassName("TMainForm");
  setWindowTitle(kIdleTitle);
  resize(800, 600);
  ark_dir_->IconProvider = std::make_shared<QtIconProvider>();
  // Archivers described by definition files are known from the start.
  ark_dir_->SetArkExtScriptPath(ArchiverDefinitionsFolder());

  menu_ = std::make_unique<TMainMenu>(menuBar());
  auto* flat_menu = new TFlatMainMenu(this);
  flat_menu->setObjectName("FlatMainMenu1");
  // Lowered selection, the items' pictures from the menu's image list, and a
  // tick picture instead of a check mark on the options.
  flat_menu->SetStyle(msBtnLowered);
  flat_menu->SetShowCheckMarks(false);
  flat_menu->SetImages(BuildMenuImages(flat_menu, *style()));
  flat_menu->Attach(menuBar());
  // Every hint of the program shows in the flat hint window from now on.
  flat_hint_ = new TFlatHint(this);
  flat_hint_->setObjectName("FlatHint1");
  flat_hint_->SetColorBackground(clInfoBk);
  file_operation_ = new TShellFileOperation(this);
  file_operation_->setObjectName("ShellFileOperation1");
  file_operation_->FileOperation = foCopy;
  file_operation_->OpFlags = OpFlag(ofAllowUndo);

  BuildPanes();
  BuildMenuCommands();
  BuildRecentLists();
  BindEngineEvents();
  BindViewBar();
  BindPaneEvents();
  BuildStorage();
  temps_.NewRunTempFolder();  // the run temp folder, made when the window is
  // The panes start in the proportions they were designed with; the panels
  // have no real size until the window is first laid out.
  tree_width_ = 200;
  back_width_ = 780;
  view_height_ = 200;
  back_height_ = 460;
}

TMainForm::~TMainForm() {
  // The views read the engine; they go before it does.
  ark_list_->SetArkitDir(nullptr);
  ark_tree_->SetArkitDir(nullptr);
  temps_.CleanUp();
}

void TMainForm::BuildPanes() {
  auto* central = new QWidget(this);
  central->setObjectName("BackGround");
  setCentralWidget(central);
  auto* layout = new TAlignLayout(central);

  tool_bars_ = BuildToolBars(central);
  layout->AddWidget(tool_bars_.main, alTop);
  layout->AddWidget(tool_bars_.additional, alTop);
  layout->AddWidget(tool_bars_.view, alTop);

  status_bar_ = new TfxStatusBar(central);
  status_bar_->setObjectName("fxStatusBar1");
  status_bar_->resize(width(), 20);
  TfxStatusPanel& gauge = status_bar_->Panels().Add();
  gauge.SetWidth(100);
  gauge.SetPanelType(TfxStatusPanel::sptGauge);
  gauge.GaugeAttrs()->SetStyle(TfxGaugeAttrs::gsIndeterminate);
  gauge.GaugeAttrs()->SetSpeed(6);
  gauge.SetEnabled(false);
  status_bar_->Panels().Add();
  layout->AddWidget(status_bar_, alBottom);
  // At the bar's right end, clear of the size grip, while a job runs.
  stop_button_ = new QToolButton(status_bar_);
  stop_button_->setObjectName("StopButton");
  stop_button_->setText("Stop");
  stop_button_->setToolTip("Stop the job (Esc)");
  stop_button_->setFixedHeight(18);
  auto* stop_row = new QHBoxLayout(status_bar_);
  stop_row->setSizeConstraint(QLayout::SetNoConstraint);
  stop_row->setContentsMargins(0, 1, 16, 1);
  stop_row->addStretch();
  stop_row->addWidget(stop_button_);

  back_panel_ = new QWidget(central);
  back_panel_->setObjectName("PanelBack");
  layout->AddWidget(back_panel_, alClient);
  auto* back = new TAlignLayout(back_panel_);

  panel_tree_ = new QWidget(back_panel_);
  panel_tree_->setObjectName("PanelTree");
  panel_tree_->resize(200, 10);
  auto* tree_box = new QVBoxLayout(panel_tree_);
  tree_box->setContentsMargins(0, 0, 0, 0);
  ark_tree_ = new TARKTreeView(panel_tree_);
  ark_tree_->setObjectName("ARKTreeView1");
  ark_tree_->SetArkitDir(ark_dir_.get());
  tree_box->addWidget(ark_tree_);
  shell_tree_ = new TShellExplorerTreeView(panel_tree_);
  shell_tree_->setObjectName("ShellExplorerTreeView1");
  tree_box->addWidget(shell_tree_);
  back->AddWidget(panel_tree_, alLeft);

  splitter1_ = new TfxSplitter(back_panel_);
  splitter1_->setObjectName("fxSplitter1");
  splitter1_->resize(10, 10);
  back->AddWidget(splitter1_, alLeft);

  panel_right_ = new QWidget(back_panel_);
  panel_right_->setObjectName("PanelRight");
  back->AddWidget(panel_right_, alClient);
  auto* right = new TAlignLayout(panel_right_);

  panel_view_ = new QWidget(panel_right_);
  panel_view_->setObjectName("PanelView");
  panel_view_->resize(10, 200);
  auto* view_box = new QVBoxLayout(panel_view_);
  view_box->setContentsMargins(0, 0, 0, 0);
  view_pane_ = new TViewPane(panel_view_);
  view_box->addWidget(view_pane_);
  right->AddWidget(panel_view_, alBottom);

  splitter2_ = new TfxSplitter(panel_right_);
  splitter2_->setObjectName("fxSplitter2");
  splitter2_->resize(10, 10);
  right->AddWidget(splitter2_, alBottom);

  panel_list_ = new QWidget(panel_right_);
  panel_list_->setObjectName("PanelListView");
  auto* list_box = new QVBoxLayout(panel_list_);
  list_box->setContentsMargins(0, 0, 0, 0);
  ark_list_ = new TArkListView(panel_list_);
  ark_list_->setObjectName("ArkListView1");
  ark_list_->SetArkitDir(ark_dir_.get());
  list_box->addWidget(ark_list_);
  shell_list_ = new TShellExplorerListView(panel_list_);
  shell_list_->setObjectName("ShellExplorerListView1");
  list_box->addWidget(shell_list_);
  shell_tree_->SetListView(shell_list_);  // the list follows the tree's folder
  right->AddWidget(panel_list_, alClient);

  ark_tree_->hide();
  ark_list_->hide();

  connect(ark_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded([this] { MemberSelectionChanged(); }));
  ark_list_->header()->setSectionsClickable(true);
  connect(ark_list_->header(), &QHeaderView::sectionClicked, this,
          Guarded([this](int column) { SortMembersBy(column); }));
  // Selection, not the current item: the tree makes a node current merely by
  // taking the focus, and that must not filter the list.
  connect(ark_tree_, &QTreeWidget::itemSelectionChanged, this, Guarded([this] { TreeSelectionChanged(); }));
  for (TfxSplitter* splitter : {splitter1_, splitter2_}) {
    splitter->OnMoved = [this](QObject*) { GetCurrentPanelsSizes(); };
  }
}

void TMainForm::BuildMenuCommands() {
  // A command whose dialog is not wired in says so instead of doing nothing.
  auto dialog = [this](const char* caption, TDialogCommands::Command TDialogCommands::*member) {
    return Guarded([this, caption, member] {
      const TDialogCommands::Command& command = DialogCommands().*member;
      if (command) {
        command(*this);
      } else {
        status_bar_->Panels().Items(kTextPanel).SetText(std::string(caption) + " is not available in this build.");
      }
    });
  };
  auto bind_item = [this](const char* item, auto slot) {
    connect(menu_->Item(item), &QAction::triggered, this, slot);
  };
  auto bind_button = [this](const char* button, auto slot) {
    tool_bars_.Button(button)->OnClick = [slot](QObject*) { slot(); };
  };
  using D = TDialogCommands;
  struct DialogBinding {
    const char* caption;
    D::Command D::*member;
    const char* item;
    const char* button;
  };
  const DialogBinding bindings[] = {
      {"New Archive", &D::NewArchive, "NewArchiveMenuItem", "NewAquaButton"},
      {"Add", &D::AddFiles, "AddFilesMenuItem", "AddAquaButton"},
      {"Extract", &D::ExtractFiles, "ExtractFilesMenuItem", "ExtractAquaButton"},
      {"Delete", &D::DeleteFiles, "DeleteFilesMenuItem", "DeleteAquaButton"},
      {"Test", &D::TestArchive, "TestMenuItem", "TestAquaButton"},
      {"Run", &D::RunMember, "RunMenuItem", "RunAquaButton"},
      {"Install", &D::Install, "InstallMenuItem", "InstallAquaButton"},
      {"Checkout", &D::Checkout, "CheckoutMenuItem", "CheckoutAquaButton"},
      {"Scan", &D::Scan, "ScanMenuItem", "ScanAquaButton"},
      {"Hot Edit", &D::HotEdit, "HotEditMenuItem", nullptr},
      {"Select Group", &D::SelectGroup, "SelectGroupMenuItem", nullptr},
      {"Deselect Group", &D::DeselectGroup, "DeselectGroupMenuItem", nullptr},
      {"Zip to Exe", &D::ZipToExe, "ZipToExeMenuItem", nullptr},
      {"Exe to Zip", &D::ExeToZip, "ExeToZipMenuItem", nullptr},
      {"Convert", &D::ConvertArchive, "ConvertArchiveMenuItem", "ConvertAquaButton"},
      {"Merge Archives", &D::MergeArchives, "MergeArchivesMenuItem", nullptr},
      {"Batch Add", &D::BatchAdd, "BatchAddMenuItem", nullptr},
      {"Batch Extract", &D::BatchExtract, "BatchExtractMenuItem", nullptr},
      {"Truncate Filenames", &D::TruncateFilenames, "TruncateFilenamesMenuItem", nullptr},
      {"Repair Zip", &D::RepairZip, "RepairZipMenuItem", nullptr},
      {"CZip Protection", &D::CZipProtection, "CZipProtectionMenuItem", nullptr},
      {"Remove Known Password", &D::RemoveKnownPassword, "RemoveKnownPasswordMenuItem", nullptr},
      {"Write Disk Span", &D::WriteDiskSpan, "WriteDiskSpanMenuItem", nullptr},
      {"Read Disk Span", &D::ReadDiskSpan, "ReadDiskSpanMenuItem", nullptr},
      {"Write Zip Span", &D::WriteZipSpan, "WriteZipSpanMenuItem", nullptr},
      {"Read Zip Span", &D::ReadZipSpan, "ReadZipSpanMenuItem", nullptr},
      {"Run script", &D::RunScript, "RunScriptMenuItem", nullptr},
      {"Export Contents", &D::ExportContents, "ExportContentsMenuItem", "ListAquaButton"},
      {"Print Contents", &D::PrintContents, "PrintContentsMenuItem", "PrintAquaButton"},
      {"Print Preview", &D::PrintPreview, "PrintPreviewMenuItem", nullptr},
      {"Move Archive", &D::MoveArchive, "MoveArchiveMenuItem", nullptr},
      {"Copy Archive", &D::CopyArchive, "CopyArchiveMenuItem", nullptr},
      {"Rename Archive", &D::RenameArchive, "RenameArchiveMenuItem", nullptr},
      {"Delete Archive", &D::DeleteArchive, "DeleteArchiveMenuItem", nullptr},
      {"Wipe Archive", &D::WipeArchive, "WipeArchiveMenuItem", nullptr},
      {"Mail Archive", &D::MailArchive, "MailArchiveMenuItem", "MailAquaButton"},
      {"Create Shortcut", &D::CreateShortcut, "CreateShortcutMenuItem", nullptr},
      {"Wipe", &D::WipeFiles, "WipeMenuItem", nullptr},
      {"Properties", &D::FileProperties, "PropertiesMenuItem", nullptr},
      {"Options", &D::Options, "OptionsMenuItem", nullptr},
      {"Windows Associations", &D::Associations, "AssociationsMenuItem", nullptr},
      {"About", &D::About, "AboutMenuItem", nullptr},
  };
  for (const DialogBinding& b : bindings) {
    auto slot = dialog(b.caption, b.member);
    bind_item(b.item, slot);
    if (b.button) bind_button(b.button, slot);
  }

  // The Sfx button follows its caption: UnSfx for a self-extractor.
  tool_bars_.Button("ExeAquaButton")->OnClick = [this, zip = dialog("Zip to Exe", &D::ZipToExe),
                                                 exe = dialog("Exe to Zip", &D::ExeToZip)](QObject*) {
    if (tool_bars_.Button("ExeAquaButton")->Caption() == "UnSfx") exe(); else zip();
  };

  auto open = Guarded([this] {
    std::optional<std::string> chosen;
    if (DialogCommands().ChooseArchive) {
      chosen = DialogCommands().ChooseArchive(*this);
    } else {
      const QString name = QFileDialog::getOpenFileName(this, "Open Archive", {}, "All files (*)");
      if (!name.isEmpty()) chosen = name.toStdString();
    }
    if (chosen) OpenArchive(*chosen);
  });
  bind_item("OpenArchiveMenuItem", open);
  bind_button("OpenAquaButton", open);
  auto close_archive = Guarded([this] { CloseArchive(); });
  bind_item("CloseArchiveMenuItem", close_archive);
  bind_button("CloseAquaButton", close_archive);
  auto view = Guarded([this] { ViewSelected(); });
  bind_item("ViewMenuItem", view);
  bind_button("ViewAquaButton", view);
  auto select_all = Guarded([this] { SelectAll(); });
  bind_item("SelectAllMenuItem", select_all);
  bind_button("SelectAllAquaButton", select_all);
  auto invert = Guarded([this] { InvertSelection(); });
  bind_item("InvertSelectionMenuItem", invert);
  bind_button("InvertAquaButton", invert);
  bind_button("UpAquaButton", Guarded([this] { Up(); }));
  bind_item("ClearSelectionMenuItem", Guarded([this] {
              if (archive_mode_) ark_list_->clearSelection(); else shell_list_->ClearSelection();
            }));
  // With an archive open, Refresh reads the one on show again: another
  // program may have changed it since it was listed.
  bind_item("RefreshMenuItem", Guarded([this] {
              if (archive_mode_) {
                ReloadShownArchive();
              } else {
                shell_list_->RefreshItems();
              }
            }));
  bind_item("CreateNewFolderMenuItem", Guarded([this] { shell_list_->CreateNewFolder("New Folder"); }));
  bind_item("ExitMenuItem", Guarded([this] { close(); }));
  connect(menu_->Item("AlwaysOnTopMenuItem"), &QAction::toggled, this,
          Guarded([this](bool on) { SetAlwaysOnTop(on); }));
  connect(menu_->Item("RestorePathsOnDropMenuItem"), &QAction::toggled, this,
          Guarded([this](bool on) { restore_paths_on_drop_ = on; }));
  bind_item("AddBookmarkMenuItem", Guarded([this] {
              if (archive_mode_) mru2_->AddItem(ark_dir_->ArchiveName());
            }));
  for (const char* item : {"FtpMenuItem", "FindFilesMenuItem", "FindOnFtpMenuItem", "EncodeMenuItem"}) {
    bind_item(item, Guarded([] { ShowMessage("Try next time!"); }));
  }
  bind_item("HelpTopicsMenuItem", Guarded([] { ShowMessage("Not available in this version!"); }));
  // The maker's pages open in the desktop's browser.
  bind_item("WebSiteMenuItem", Guarded([] { CommandLauncher().Open(kWebSiteAddress); }));
  bind_item("ForumMenuItem", Guarded([] { CommandLauncher().Open(std::string(kWebSiteAddress) + "forum/"); }));
  // There is no floppy copier on this system.
  bind_item("CopyDiskMenuItem", Guarded([this] { SetStatusText("Copy Disk is not available on this system."); }));
}

void TMainForm::BuildRecentLists() {
  auto open_recent = [this](QObject*, const std::string& path) {
    Guarded([this, path] {
      if (!fs::is_regular_file(path)) {
        ShowMessage("Cannot open " + path + " - the file has been deleted or moved");
        return;
      }
      OpenArchive(path);
    })();
  };
  mru1_ = new TfxMRUFileList(this);
  mru1_->setObjectName("fxMRUFileList1");
  mru1_->SetMaximum(10);
  // Opening an entry keeps it: the list is a history, not a queue.
  mru1_->SetRemoveOnClick(false);
  mru1_->SetUseSubmenu(true);
  mru1_->SetSubmenuName("Reopen Archive");
  mru1_->SetClearItemName("&Clear History");
  mru1_->SetRemoveObsoleteName("&Remove Obsolete");
  mru1_->SetUseRegistry(true);
  mru1_->SetAutoSave(true);
  mru1_->SetAutoSaveName("\\Software\\Quarno");
  mru1_->SetAutoSaveKey("History");
  mru1_->SetFileMenu(menu_->Item("CloseArchiveMenuItem"));
  mru1_->OnMRUItemClick = open_recent;
  mru1_->Loaded();

  mru2_ = new TfxMRUFileList(this);
  mru2_->setObjectName("fxMRUFileList2");
  mru2_->SetMaximum(20);
  mru2_->SetRemoveOnClick(false);
  mru2_->SetClearItemName("&Clear Bookmarks");
  mru2_->SetRemoveObsoleteName("&Remove Obsolete");
  mru2_->SetUseRegistry(true);
  mru2_->SetAutoSave(true);
  mru2_->SetAutoSaveName("\\Software\\Quarno");
  mru2_->SetAutoSaveKey("Bookmarks");
  // The entries follow "Add Bookmark" in the menu itself, after their own separator.
  mru2_->SetFileMenu(menu_->Menu("Bookmarks")->menuAction());
  mru2_->OnMRUItemClick = open_recent;
  mru2_->Loaded();
}

void TMainForm::BuildStorage() {
  storage_ = new TFormStorage(this);
  storage_->setObjectName("FormStorage1");
  storage_->SetUseRegistry(true);
  storage_->SetIniFileName("\\Software\\Quarno");
  storage_->SetIniSection("Main Window");
  for (const char* line :
       {"fxSplitter1.Maximized", "fxSplitter2.Maximized", "fxToolBar1.Maximized",
        "fxToolBar2.Maximized", "fxToolBar3.Maximized", "PanelTree.Width", "PanelView.Height",
        "ViewsAquaComboList.ItemIndex", "FontNameAquaFontCombo.ItemIndex",
        "FontSizeAquaComboList.ItemIndex", "ARKTreeView1.Font", "ArkListView1.Font",
        "ShellExplorerTreeView1.Font", "ShellExplorerListView1.Font",
        "AlwaysOnTopMenuItem.Checked", "RestorePathsOnDropMenuItem.Checked"}) {
    storage_->StoredProps().Add(line);
  }
}

void TMainForm::BindEngineEvents() {
  ark_dir_->OnCMessage = [this](TObject*, int, const std::string& message) {
    engine_log_.Add(message);
    status_bar_->Panels().Items(kTextPanel).SetText(message);
  };
  TJobProgress::Hooks hooks;
  hooks.show = [this](const std::string& file, int percent) {
    if (!file.empty()) status_bar_->Panels().Items(kTextPanel).SetText(file);
    TfxGaugeAttrs& gauge = *status_bar_->Panels().Items(kGaugePanel).GaugeAttrs();
    if (percent < 0) {
      gauge.SetStyle(TfxGaugeAttrs::gsIndeterminate);
    } else {
      gauge.SetStyle(TfxGaugeAttrs::gsPercent);
      gauge.SetPosition(percent);
    }
  };
  hooks.stop = [this](bool stop) {
    ark_dir_->SetStop(stop);
    if (stop) status_bar_->Panels().Items(kTextPanel).SetText("Stopping...");
  };
  progress_ = std::make_unique<TJobProgress>(std::move(hooks), stop_button_);
  // The bytes done and the bytes heading for are the engine's, whichever of
  // its engines reports.
  ark_dir_->OnCProgress = [this](TObject*, const std::string& file, std::int64_t, std::int64_t) {
    progress_->Report(file, Engine().byte_total, Engine().byte_goal);
  };
  // A file operation keeps the window painted the same way.
  file_operation_->OnProgress = [this](const FileOperationProgress& progress) {
    progress_->Report(progress.current);
    return true;
  };
  ark_dir_->OnCPassword = [this](TObject*, const std::string&, const std::string& file,
                                 std::string& password) {
    std::optional<std::string> answer;
    if (DialogCommands().AskPassword) {
      answer = DialogCommands().AskPassword(*this, file);
    } else {
      std::string typed;
      if (PasswordQuery("Password", "Enter the password for " + file, typed,
                        TMsgDlgButtons{mbOK, mbCancel}) == mrOk) {
        answer = typed;
      }
    }
    password = answer.value_or(std::string());
  };
  ark_dir_->OnCCrytoEvent = [this](TObject*, int& key1, int& key2, int& key3) {
    int k1 = key1, k2 = key2, k3 = key3;
    if (DialogCommands().AskKeys && DialogCommands().AskKeys(*this, k1, k2, k3)) {
      key1 = k1;
      key2 = k2;
      key3 = k3;
    }
  };
}

void TMainForm::BindViewBar() {
  const QFont font = ark_list_->font();
  tool_bars_.font_name->SetText(font.family());
  tool_bars_.font_size->SetText(QString::number(font.pointSize()));
  tool_bars_.views->OnChange = Guarded([this](QObject*) { SetViewStyle(tool_bars_.views->ItemIndex()); });
  tool_bars_.font_name->OnChange = Guarded([this](QObject*) { ApplyFonts(); });
  tool_bars_.font_size->OnChange = Guarded([this](QObject*) { ApplyFonts(); });
  // The style takes effect when its list is left, after every box is ticked.
  tool_bars_.font_style->OnExit = Guarded([this](QObject*) { ApplyFonts(); });
}

void TMainForm::ApplyFonts() {
  QFont font = ark_list_->font();
  const QString name = tool_bars_.font_name->Text();
  if (!name.isEmpty()) font.setFamily(name);
  bool ok = false;
  const int size = tool_bars_.font_size->Text().toInt(&ok);
  if (ok && size > 0) font.setPointSize(size);
  font.setBold(tool_bars_.font_style->GetChecked(0));
  font.setItalic(tool_bars_.font_style->GetChecked(1));
  for (QWidget* view : std::initializer_list<QWidget*>{ark_list_, ark_tree_, shell_list_, shell_tree_}) {
    view->setFont(font);
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  if (shown_) return;
  shown_ = true;
  starting_ = true;
  try {
    FormShow();
  } catch (...) {
    after_first_paint_.push_back([error = std::current_exception()] { std::rethrow_exception(error); });
  }
  starting_ = false;
  QTimer::singleShot(0, this, Guarded([this] { AwaitFirstPaint(kFirstPaintTries); }));
}

void TMainForm::WhenPainted(std::function<void()> show) {
  if (starting_) {
    after_first_paint_.push_back(std::move(show));
  } else {
    show();
  }
}

void TMainForm::AwaitFirstPaint(int tries_left) {
  QWindow* handle = windowHandle();
  const bool on_screen = handle && handle->isExposed();
  if (!on_screen && tries_left > 0 && isVisible()) {
    QTimer::singleShot(kFirstPaintWait, this, Guarded([this, tries_left] { AwaitFirstPaint(tries_left - 1); }));
    return;
  }
  // A window never put on screen (minimised at start) still says its piece.
  if (on_screen) repaint();
  first_paint_done_ = true;
  std::vector<std::function<void()>> waiting;
  waiting.swap(after_first_paint_);
  for (const auto& show : waiting) Guarded(show)();
}

void TMainForm::FormShow() {
  // The stored style is drawn from the start, not only once it is picked again.
  SetViewStyle(tool_bars_.views->ItemIndex());
  EnableMenuButton(false);
  FormResize();
  if (shell_list_->Directory().empty()) {
    const std::string home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
    shell_list_->SetDirectory(home.empty() ? "/" : home);
    shell_tree_->SelectPath(home.empty() ? "/" : home);
  }
  // Opened once the window is on screen: reading the list may take long (a
  // compressed tarball is decoded to its end), and meanwhile the window shows
  // its gauge and Stop rather than nothing at all.
  if (!command_line_archive_.empty()) WhenPainted([this] { OpenArchive(command_line_archive_); });
  const TDialogCommands& dialogs = DialogCommands();
  if (dialogs.Associations && dialogs.AssociationExtensions && GetAssocShowAgain() &&
      SomeExtensionNotOurs(dialogs.AssociationExtensions(), GetExtFileType)) {
    dialogs.Associations(*this);
  }
  QAction* on_top = menu_->Item("AlwaysOnTopMenuItem");
  if (on_top->isChecked()) SetAlwaysOnTop(true); else always_on_top_ = false;
  restore_paths_on_drop_ = menu_->Item("RestorePathsOnDropMenuItem")->isChecked();
}

void TMainForm::UpdateTitle(const std::string& name, bool archive_mode) {
  if (name.empty() || !fs::is_regular_file(name)) {
    setWindowTitle(kIdleTitle);
  } else {
    mru1_->AddItem(name);
    setWindowTitle(QString::fromStdString("Quarno 1.2 - " + name));
    ark_tree_->SetTreeTopNode(QString::fromStdString(ExtractFileName(name)));
  }
  shown_archive_ = archive_mode ? name : std::string();
  SetVisibleIfChanged(shell_tree_, !archive_mode);
  SetVisibleIfChanged(shell_list_, !archive_mode);
  SetVisibleIfChanged(ark_list_, archive_mode);
  SetVisibleIfChanged(ark_tree_, archive_mode);
  if (archive_mode == panes_in_archive_mode_) return;
  panes_in_archive_mode_ = archive_mode;
  // What the view pane and the status bar show belongs to the panes just
  // hidden: a file of the file pane is none of the archive's members, and
  // no member is selected once the member list is gone.
  view_pane_->Clear();
  if (!archive_mode && StatusText() == selection_status_) SetStatusText("");
}

void TMainForm::EnableMenuButton(bool open) {
  const TCommandStates s = ComputeCommandStates(CommandInputsFor(*ark_dir_, open));
  archive_mode_ = s.archive_mode;
  auto item = [this](const char* name) { return menu_->Item(name); };
  auto button = [this](const char* name) { return tool_bars_.Button(name); };
  for (const char* name : {"CloseArchiveMenuItem", "MailArchiveMenuItem", "AddBookmarkMenuItem"}) {
    item(name)->setEnabled(s.open_only);
  }
  button("ListAquaButton")->SetEnabled(s.open_only);
  for (const char* name : {"CreateNewFolderMenuItem", "CreateShortcutMenuItem", "BatchAddMenuItem",
                           "BatchExtractMenuItem", "MergeArchivesMenuItem"}) {
    item(name)->setEnabled(s.closed_only);
  }
  for (const char* name : {"CutMenuItem", "CopyMenuItem", "PasteMenuItem", "RenameMenuItem",
                           "DeleteMenuItem", "WipeMenuItem", "PropertiesMenuItem"}) {
    item(name)->setVisible(s.file_items_visible);
  }
  for (const char* name : {"MoveArchiveMenuItem", "CopyArchiveMenuItem", "RenameArchiveMenuItem",
                           "DeleteArchiveMenuItem", "WipeArchiveMenuItem"}) {
    item(name)->setVisible(s.archive_items_visible);
  }
  item("ZipToExeMenuItem")->setEnabled(s.zip_to_exe);
  item("ExeToZipMenuItem")->setEnabled(s.exe_to_zip);
  const struct {
    const char* button;
    bool enabled;
    std::initializer_list<const char*> items;
  } rows[] = {
      {"AddAquaButton", s.add, {"AddFilesMenuItem", "HotEditMenuItem"}},
      {"ExtractAquaButton", s.extract, {"ExtractFilesMenuItem"}},
      {"DeleteAquaButton", s.del, {"DeleteFilesMenuItem"}},
      {"ExeAquaButton", s.sfx, {}},
      {"ConvertAquaButton", s.convert, {}},
      {"CloseAquaButton", s.close, {}},
      {"RunAquaButton", s.run, {"RunMenuItem"}},
      {"CheckoutAquaButton", s.checkout, {"CheckoutMenuItem"}},
      {"ScanAquaButton", s.scan, {"ScanMenuItem"}},
      {"TestAquaButton", s.test, {"TestMenuItem"}},
      {"InstallAquaButton", s.install, {"InstallMenuItem"}},
      {"MailAquaButton", s.mail, {}},
  };
  for (const auto& row : rows) {
    button(row.button)->SetEnabled(row.enabled);
    for (const char* name : row.items) item(name)->setEnabled(row.enabled);
  }
  button("ExeAquaButton")->SetCaption(QString::fromStdString(s.sfx_caption));

  // Thumbnails exist only for the file system.
  QStringList styles = tool_bars_.views->Items();
  if (open && styles.size() == 5) {
    tool_bars_.views->SetItemIndex(0);
    styles.removeLast();
    tool_bars_.views->SetItems(styles);
    if (view_style_ == 4) SetViewStyle(0);
  } else if (!open && styles.size() == 4) {
    styles << kViewStyleNames[4];
    tool_bars_.views->SetItems(styles);
  }
  const int current = open ? std::min(view_style_, 3) : static_cast<int>(shell_list_->ViewStyleEx());
  tool_bars_.views->SetItemIndex(current);
}

void TMainForm::ReloadEngineViews() {
  ark_list_->ReloadContents();
  ark_tree_->ReloadTree();
  if (sort_.column >= 0) SortMemberRows(*ark_list_, sort_);
}

void TMainForm::OpenArchive(const std::string& name) {
  TCommandOutcome outcome(engine_log_);
  const SupportType type = ark_dir_->GetArchiveType(name);
  std::string problem = ArchiveFileProblem(name);
  // The keys of an enciphered zip are asked for when it is listed.
  if (problem.empty() && type != _Aks && type != _Czip) problem = BackEndProblem(*ark_dir_, name, _List);
  if (!problem.empty()) {
    CloseArchive();
    outcome.Fail("Opening " + name, problem);
    DoneStatus(outcome);
    return;
  }
  if (type == _Aks) {
    RunScriptFile(name);
    return;
  }
  // Reading the list is a job of its own, with the gauge following the file
  // read and Stop on show from the start; opened as part of another command,
  // it reports to that command's job.
  const bool own_job = !progress_->Running();
  if (own_job) StartStatus("Opening " + name + "...");
  ark_dir_->ClearArchiveList();
  // The rows on show belong to the list just cleared.
  ReloadEngineViews();
  ark_dir_->SetArchiveName(name);
  const bool listed = ark_dir_->List(0, 0);
  outcome.Step(listed, "Listing " + name);
  if (!listed && ark_dir_->Stop()) {
    // The members read before the stop are no list of the archive: the window
    // is as it is with nothing open, and says Stopped.
    CloseArchive();
    if (own_job) DoneStatus(outcome);
    return;
  }
  if (!listed && ark_dir_->ContentCount == 0) {
    // Nothing of it can be shown: the window is as it was with nothing open.
    if (own_job) progress_->Finish();
    CloseArchive();
    status_bar_->Panels().Items(kGaugePanel).SetEnabled(false);
    status_bar_->Panels().Items(kTextPanel).SetText(outcome.StatusLine());
    const auto& repair = DialogCommands().RepairZipFile;
    WhenPainted([this, report = outcome.Report(), name, offer_repair = type == _Zip && repair] {
      if (offer_repair) {
        if (MessageDlg(report + "\n\nThe zip may be damaged. Repair it?", mtError, TMsgDlgButtons{mbYes, mbNo}) ==
                mrYes &&
            DialogCommands().RepairZipFile) {
          DialogCommands().RepairZipFile(*this, name);
        }
      } else {
        MessageDlg(report, mtError, TMsgDlgButtons{mbOK});
      }
    });
    return;
  }
  if (own_job && listed) progress_->Finish();
  UpdateTitle(name, true);
  ReloadEngineViews();
  EnableMenuButton(true);
  // What the status bar said belonged to what was on screen before: an
  // earlier failure or selection is not this archive's.
  ShowOpenedStatus();
  // A listing that broke off shows what it found, and says that it broke off.
  if (!listed) DoneStatus(outcome);
}

void TMainForm::ReloadShownArchive() {
  // A copy: opening sets the name on show afresh.
  const std::string shown = shown_archive_;
  if (!shown.empty()) OpenArchive(shown);
}

void TMainForm::ShowOpenedStatus() {
  selection_status_.clear();
  status_bar_->Panels().Items(kGaugePanel).SetEnabled(false);
  SetStatusText(std::to_string(ark_dir_->ContentCount) + (ark_dir_->ContentCount == 1 ? " file" : " files"));
}

void TMainForm::RunScriptFile(const std::string& name) {
  CloseArchive();
  TCommandOutcome outcome(engine_log_);
  ark_dir_->SetArchiveName(name);
  StartStatus("Running " + name + "...");
  outcome.Step(ark_dir_->OpenScript(), "Running the script " + name);
  // The script worked with engines of its own; this one shows nothing of it.
  ark_dir_->ClearArchiveList();
  ReloadEngineViews();
  DoneStatus(outcome);
}

void TMainForm::CloseArchive() {
  UpdateTitle("", false);
  ark_dir_->ClearArchiveList();
  ReloadEngineViews();
  EnableMenuButton(false);
  // Nothing is on screen the status bar could speak of.
  selection_status_.clear();
  SetStatusText("");
}

void TMainForm::StartStatus(const std::string& text) {
  progress_->Restart();
  TfxGaugeAttrs& gauge = *status_bar_->Panels().Items(kGaugePanel).GaugeAttrs();
  gauge.SetStyle(TfxGaugeAttrs::gsIndeterminate);
  gauge.SetPosition(0);
  status_bar_->Panels().Items(kGaugePanel).SetEnabled(true);
  status_bar_->Panels().Items(kTextPanel).SetText(text);
  // Shown at once, with the Stop button: the engine may read for a long time
  // before it first reports (a compressed tarball walked to its end).
  progress_->Report("");
}

bool TMainForm::DoneStatus(const TCommandOutcome& outcome) {
  // Stopped is what the user asked for, not a failure to report member by
  // member; a job that was all done before the stop took is done.
  const bool stopped = progress_->StopAsked() && !outcome.Done();
  progress_->Finish();
  status_bar_->Panels().Items(kGaugePanel).SetEnabled(false);
  if (stopped) {
    status_bar_->Panels().Items(kTextPanel).SetText(kStoppedStatus);
    return false;
  }
  status_bar_->Panels().Items(kTextPanel).SetText(outcome.StatusLine());
  if (!outcome.Done()) {
    WhenPainted([report = outcome.Report()] { MessageDlg(report, mtError, TMsgDlgButtons{mbOK}); });
  }
  return outcome.Done();
}

std::string TMainForm::StatusText() const { return status_bar_->Panels().Items(kTextPanel).Text(); }

void TMainForm::ViewSelected() {
  if (!archive_mode_) {
    const std::vector<int> rows = shell_list_->SelectedRows();
    if (rows.empty()) return;
    const TShellItemData* item = shell_list_->ItemList.GetItem(rows.front());
    if (!item) return;
    const std::string path = item->GetPath();
    if (!path.empty() && fs::is_regular_file(path)) view_pane_->ViewFile(path);
    return;
  }
  if (ark_list_->SelectedMemberIndexes().size() != 1) return;
  const std::vector<MemberRef> selected = SelectedMembers();
  const std::string& member = selected.front().name;
  const std::string& archive = selected.front().archive;
  SelectMembersInEngine({selected.front().index});
  const std::string folder = NewRunTempFolder();
  ark_dir_->SetExtractTo(folder);
  ark_dir_->SetExtractUsepath(true);
  ark_dir_->SetExtractOverwrite(true);
  ark_dir_->ExtractOptions.ExtractNested = false;
  TCommandOutcome outcome(engine_log_);
  StartStatus("Start extracting...");
  const std::string shown = selected.front().Shown();
  outcome.Step(ark_dir_->Extract(), "Extracting " + shown + " from " + archive);
  const std::string file = ExtractedPath(folder, member);
  if (outcome.Done() && (file.empty() || !fs::is_regular_file(file))) {
    outcome.Fail("Extracting " + shown + " from " + archive, shown + " was not written.");
  }
  // A viewer that refuses the file fails the command as much as the extraction
  // would: the status bar must not say Done for a member that is not on show.
  if (outcome.Done()) {
    outcome.Try("Viewing " + shown + " from " + archive, [&] {
      view_pane_->ViewFile(file);
      return true;
    });
  } else {
    // The member shown before must not pass for the one that failed.
    view_pane_->Clear();
  }
  DoneStatus(outcome);
}

std::string TMainForm::MemberRef::Shown() const { return BackslashesToSlashes(name); }

std::vector<TMainForm::MemberRef> TMainForm::SelectedMembers() const {
  std::vector<MemberRef> members;
  for (int index : ark_list_->SelectedMemberIndexes()) {
    const ContentType& member = ark_dir_->Contents[static_cast<size_t>(index)];
    members.push_back({MemberName(member), member.Archive, index});
  }
  return members;
}

// By place, not by name: a name may stand for more than one member (the same
// name stored twice), and a lookup by name per row is quadratic on a long list.
void TMainForm::SelectMembersInEngine() { SelectMembersInEngine(ark_list_->SelectedMemberIndexes()); }

void TMainForm::SelectMembersInEngine(const std::vector<int>& indexes) {
  ark_dir_->SelectNone();
  ark_dir_->SelectByIndex(indexes);
}

void TMainForm::SetStatusText(const std::string& text) {
  status_bar_->Panels().Items(kTextPanel).SetText(text);
}

void TMainForm::MemberSelectionChanged() {
  if (!archive_mode_) return;
  SelectMembersInEngine();
  selection_status_ = std::to_string(ark_dir_->SelectedCount()) + " files selected";
  SetStatusText(selection_status_);
}

void TMainForm::TreeSelectionChanged() {
  if (!archive_mode_) return;
  if (!ark_tree_->selectedItems().isEmpty()) {
    ark_dir_->FilterByMask(ark_tree_->SelectedFolder() + "*", true);
  } else {
    ark_dir_->List(0, 0);
  }
  ark_list_->ReloadContents();
  if (sort_.column >= 0) SortMemberRows(*ark_list_, sort_);
}

void TMainForm::SortMembersBy(int column) {
  sort_.Click(column);
  SortMemberRows(*ark_list_, sort_);
}

void TMainForm::SelectAll() {
  if (!archive_mode_) {
    shell_list_->SelectAll();
  } else {
    ark_list_->selectAll();
  }
}

void TMainForm::InvertSelection() {
  if (!archive_mode_) {
    shell_list_->InvertSelection();
    return;
  }
  ark_list_->InvertRowSelection();
}

void TMainForm::Up() {
  if (archive_mode_) {
    QTreeWidgetItem* node = ark_tree_->currentItem();
    if (node && node->parent()) ark_tree_->setCurrentItem(node->parent());
  } else {
    TShellTreeNode* node = shell_tree_->Selected();
    if (node && node->ParentNode()) shell_tree_->SetSelected(node->ParentNode());
  }
}

void TMainForm::SetViewStyle(int index) {
  if (index < 0 || index > 4) return;
  view_style_ = index;
  // Members have no thumbnails: they show as large icons then.
  ark_list_->SetViewStyle(static_cast<TListStyle>(index == 4 ? 0 : index));
  shell_list_->SetViewStyleEx(static_cast<TShellViewStyle>(index));
  (archive_mode_ ? static_cast<QWidget*>(ark_list_) : shell_list_)->update();
}

void TMainForm::SetAlwaysOnTop(bool on) {
  always_on_top_ = on;
  QAction* item = menu_->Item("AlwaysOnTopMenuItem");
  if (item->isChecked() != on) item->setChecked(on);
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();  // changing the flag hides the window
}

void TMainForm::GetCurrentPanelsSizes() {
  tree_width_ = panel_tree_->width();
  back_width_ = back_panel_->width();
  view_height_ = panel_view_->height();
  back_height_ = back_panel_->height();
}

void TMainForm::FormResize() {
  tool_bars_.ApplyControlWidth(ToolControlWidth(tool_bars_.main->width()));
  if (!splitter1_->Maximized()) {
    panel_tree_->resize(KeepPaneRatio(back_panel_->width(), tree_width_, back_width_), panel_tree_->height());
  }
  if (!splitter2_->Maximized()) {
    panel_view_->resize(panel_view_->width(),
                        KeepPaneRatio(back_panel_->height(), view_height_, back_height_));
  }
  // The panes' neighbours move with them now, not at the next layout: a
  // splitter left behind would jump on the next click, and a view pane left
  // taller than its column would hide its last rows under the status bar.
  for (QWidget* panel : {back_panel_, panel_right_}) {
    if (auto* layout = qobject_cast<TAlignLayout*>(panel->layout())) layout->Realign();
  }
  tree_width_ = panel_tree_->width();
  view_height_ = panel_view_->height();
  back_width_ = back_panel_->width();
  back_height_ = back_panel_->height();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  TForm::resizeEvent(event);
  try {
    FormResize();
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace quarno
