// The main window's mouse commands on its panes: previewing and opening files
// of the file-system list, opening a member by double-click, leaving archive
// mode from the archive tree, and dragging members out.
#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include "app/archive_commands.hpp"
#include "app/command_launcher.hpp"
#include "app/edit_commands.hpp"
#include "app/main_form.hpp"
#include "app/member_drag.hpp"
#include "app/slot_guard.hpp"
#include "app/view_pane.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_item_data.hpp"

namespace quarno {

namespace fs = std::filesystem;

void TMainForm::BindPaneEvents() {
  // The pane works as a small file manager: every shell command is allowed,
  // on the tree as on the list, and hidden entries are shown. The list's
  // double-click reaches OpenFromFilePane through its execute option.
  const TShellETVOptions commands = SetOf({tvoContextMenu, tvoAllowRename, tvoAllowDelete, tvoAllowCopy,
                                           tvoAllowCut, tvoAllowPaste, tvoDragDrop});
  shell_tree_->SetFolderTypes(SetOf({ftFolders, ftIncludeHidden, ftIncludeSystem}));
  shell_tree_->SetOptions(commands);
  shell_tree_->ChangeDelay = 50;
  shell_list_->SetFolderTypes(SetOf({ftFolders, ftNonFolders, ftIncludeHidden, ftIncludeSystem}));
  shell_list_->Options = commands | (1u << tvoAllowExecute);
  shell_list_->SetAlwaysShowExtension(true);
  shell_list_->InfoTips = true;
  shell_list_->ColumnDragDrop = true;
  shell_list_->OpenDocumentHook = [this](const std::string& path) {
    try {
      return OpenFromFilePane(path);
    } catch (...) {
      ShowCurrentException();
      return true;  // said already
    }
  };
  connect(shell_list_, &QAbstractItemView::clicked, this, Guarded([this] { FilePaneClicked(); }));
  connect(ark_list_, &QAbstractItemView::doubleClicked, this, Guarded([this] { MemberDoubleClicked(); }));
  connect(ark_tree_, &QTreeWidget::itemDoubleClicked, this,
          Guarded([this](QTreeWidgetItem* node, int) { ArchiveTreeDoubleClicked(node); }));
  // Members are dragged out of whichever style the list is drawn in.
  auto* drag_starter = new TMemberDragStarter(*this, this);
  ark_list_->viewport()->installEventFilter(drag_starter);
  ark_list_->StyleView()->viewport()->installEventFilter(drag_starter);

  const std::pair<const char*, EditAction> edit_items[] = {{"CutMenuItem", EditAction::kCut},
                                                           {"CopyMenuItem", EditAction::kCopy},
                                                           {"PasteMenuItem", EditAction::kPaste},
                                                           {"DeleteMenuItem", EditAction::kDelete},
                                                           {"RenameMenuItem", EditAction::kRename}};
  for (const auto& [item, action] : edit_items) {
    connect(menu_->Item(item), &QAction::triggered, this, Guarded([this, action = action] { RunEditAction(*this, action); }));
  }
  connect(menu_->Menu("Edit"), &QMenu::aboutToShow, this, Guarded([this] {
            if (!archive_mode_) UpdateEditMenu(*this);
          }));
}

void TMainForm::FilePaneClicked() {
  // The click that ends the double click opening an archive arrives after
  // the file pane has gone.
  if (archive_mode_) return;
  const std::vector<int> rows = shell_list_->SelectedRows();
  if (rows.empty()) return;
  const TShellItemData* item = shell_list_->ItemList.GetItem(rows.front());
  if (!item) return;
  const std::string path = item->GetPath();
  std::error_code error;
  if (!path.empty() && !fs::is_directory(path, error)) view_pane_->ViewFile(path);
}

bool TMainForm::OpenFromFilePane(const std::string& path) {
  // A self-extractor is a program to run here, not an archive to open.
  if (ark_dir_->GetArchiveType(path) != _WIT && UpperCase(ExtractFileExt(path)) != ".EXE") {
    OpenArchive(path);
    return true;
  }
  return CommandLauncher().Open(path);
}

void TMainForm::MemberDoubleClicked() {
  if (ark_list_->SelectedMemberIndexes().size() != 1) return;
  const std::vector<MemberRef> members = SelectedMembers();
  const MemberRef& member = members.front();
  SelectMembersInEngine({member.index});
  TCommandOutcome outcome(engine_log_);
  const std::string folder = ExtractSelectionToTemp(*this, false, outcome);
  if (!folder.empty()) {
    const size_t slash = member.name.find_last_of('\\');
    const std::string file = folder + (slash == std::string::npos ? member.name : member.name.substr(slash + 1));
    if (!fs::is_regular_file(file)) {
      outcome.Fail("Extracting " + member.Shown() + " from " + member.archive, member.Shown() + " was not written.");
    } else if (!CommandLauncher().Open(file)) {
      outcome.Fail("Opening " + member.Shown(), "No program opens " + file + ".");
    }
  }
  DoneStatus(outcome);
}

void TMainForm::ArchiveTreeDoubleClicked(QTreeWidgetItem* node) {
  if (!node || node->parent()) return;
  // The engine keeps its lists; only the window leaves archive mode.
  UpdateTitle("", false);
  EnableMenuButton(false);
}

}  // namespace quarno
