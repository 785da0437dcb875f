/*
 * Offers commands for the selected items, or for the folder itself when nothing is selected, and
 * carries them out. QueryContextMenu stores the verb list in offered_ and numbers the actions by
 * their place in it, so GetCommandString can turn an offset into a verb only after that call.
 * InvokeCommand works from the verb alone and does not consult offered_, so it can run without a
 * menu. Cut and copy put a file list on the OLE clipboard, where paste finds it.
 */
#include "platform/shellns/item_context_menu.hpp"

#include <QAction>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>

#include "platform/base/files.hpp"
#include "platform/base/open_document.hpp"
#include "platform/base/paths.hpp"
#include "platform/ole/clipboard.hpp"
#include "platform/ole/ole_types.hpp"
#include "platform/shellns/file_info.hpp"
#include "platform/shellns/file_list_data_object.hpp"
#include "platform/shellns/file_operation.hpp"
#include "platform/shellns/folder_drop_target.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {
namespace {

// Whatever is not matched becomes Properties, so a verb added to Verbs() needs its own line here.
// The ampersand marks the keyboard letter.
const char* Caption(const std::string& verb) {
  if (verb == "open") return "&Open";
  if (verb == "cut") return "Cu&t";
  if (verb == "copy") return "&Copy";
  if (verb == "paste") return "&Paste";
  if (verb == "delete") return "&Delete";
  if (verb == "rename") return "Rena&me";
  return "P&roperties";
}

void ShowPropertiesWindow(QWidget* owner, const std::vector<std::string>& paths) {
  auto* window = new QDialog(owner);
  // Nobody keeps a pointer to the window, so it deletes itself when closed.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle("Properties");
  auto* form = new QFormLayout(window);
  auto row = [&](const char* label, const std::string& text) {
    form->addRow(label, new QLabel(QString::fromStdString(text), window));
  };
  if (paths.size() == 1) {
    FindData data;
    bool found = FindFileData(paths[0], data);
    // Attributes count only if the lookup succeeded; an item that was not found is described as a
    // file, without size and date.
    bool folder = found && (data.attributes & kFileAttributeDirectory);
    row("Name:", ShowableName(ExtractFileName(paths[0])));
    row("Type:", TypeNameOfPath(paths[0], folder));
    row("Location:", ShowableName(ExtractFileDir(paths[0])));
    if (found && !folder) row("Size:", std::to_string(data.size) + " bytes");
    if (found) row("Modified:", FormatFileTime(data.modified));
  } else {
    row("Items:", std::to_string(paths.size()));
    // The first path stands for all of them: the items are taken to lie in one folder.
    row("Location:", paths.empty() ? std::string() : ShowableName(ExtractFileDir(paths[0])));
  }
  window->show();  // not modal: nothing waits on it
}

}  // namespace

ItemContextMenu::ItemContextMenu(std::string folder, std::vector<std::string> items)
    : folder_(std::move(folder)), items_(std::move(items)) {
  Opener = [](const std::string& path) { return OpenDocument(path); };
  // Owner is read when the command runs, not here, so it can be set after construction.
  ShowProperties = [this](const std::vector<std::string>& paths) { ShowPropertiesWindow(Owner, paths); };
}

std::vector<std::string> ItemContextMenu::Verbs() const {
  if (items_.empty()) return {"paste", "properties"};
  std::vector<std::string> verbs = {"open", "cut", "copy"};
  // Pasting needs a single target, so it is offered on one selected folder but not on several
  // items.
  if (items_.size() == 1 && DirectoryExists(items_[0])) verbs.push_back("paste");
  verbs.push_back("delete");
  if (items_.size() == 1) verbs.push_back("rename");
  verbs.push_back("properties");
  return verbs;
}

int ItemContextMenu::QueryContextMenu(QMenu& menu, int first_id) {
  offered_ = Verbs();
  for (size_t i = 0; i < offered_.size(); ++i) {
    // Place 3 is the first after open, cut and copy, so changing those three moves this line. One
    // selected folder gives open, cut, copy, a line, paste, delete, rename, a line, properties.
    // The background menu never reaches 3 and gets its line from the properties test.
    if (i == 3 || (offered_[i] == "properties" && i > 0)) menu.addSeparator();
    QAction* action = menu.addAction(Caption(offered_[i]));
    // With a first id of 100, cut at place 1 gets 101, and GetCommandString(1) gives it back.
    action->setData(first_id + static_cast<int>(i));
    if (offered_[i] == "paste") {
      // The clipboard is looked at while the menu is built and may change before the click, so
      // InvokeCommand checks it again.
      action->setEnabled(!DroppedPaths(ole::OleGetClipboard()).empty());
    }
  }
  return static_cast<int>(offered_.size());
}

std::string ItemContextMenu::GetCommandString(int offset) const {
  if (offset < 0 || offset >= static_cast<int>(offered_.size())) return {};
  return offered_[static_cast<size_t>(offset)];
}

bool ItemContextMenu::InvokeCommand(const std::string& verb) {
  LastError.clear();
  // Returning false lets a branch set the error and leave in one statement.
  auto fail = [this](std::string why) {
    LastError = std::move(why);
    return false;
  };
  if (verb == "open") {
    for (const std::string& item : items_) {
      // The first item that fails ends the loop: earlier ones stay open and later ones are not
      // tried.
      if (!Opener || !Opener(item)) return fail("\"" + ShowableName(item) + "\" could not be opened.");
    }
    return true;
  }
  if (verb == "cut" || verb == "copy") {
    if (items_.empty()) return fail("Nothing is selected.");
    // No file is touched yet. Cut differs from copy only in the effect stored with the list, which
    // paste reads later.
    auto data = std::make_shared<FileListDataObject>(
        items_, verb == "cut" ? ole::DROPEFFECT_MOVE : ole::DROPEFFECT_COPY);
    return ole::OleSetClipboard(data) == ole::S_OK || fail("The clipboard cannot be used.");
  }
  if (verb == "paste") {
    std::shared_ptr<ole::IDataObject> data = ole::OleGetClipboard();
    std::vector<std::string> paths = DroppedPaths(data);
    if (paths.empty()) return fail("The clipboard holds no files.");
    // A single selected item is itself the target; with none or several selected, the files go to
    // folder_.
    std::string target = items_.size() == 1 ? items_[0] : folder_;
    FileOperationRequest request;
    // The fallback is copy, so sources are moved only when the data asks for it. The effect is a
    // set of bits, hence the mask.
    bool cut = PreferredDropEffect(data, ole::DROPEFFECT_COPY) & ole::DROPEFFECT_MOVE;
    request.kind = cut ? FileOperationKind::kMove : FileOperationKind::kCopy;
    request.sources = paths;
    request.destinations = {target};
    request.flags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
    FileOperationResult result = RunFileOperation(request);
    // Cut files are moved once; the clipboard no longer offers them.
    if (cut && result.ok) ole::OleSetClipboard(nullptr);
    if (!result.ok) {
      return fail(result.aborted ? "The paste was cancelled."
                                 : ShowableName(result.failed.front().first) + ": " + result.failed.front().second);
    }
    return true;
  }
  if (verb == "delete") {
    if (items_.empty()) return fail("Nothing is selected.");
    FileOperationRequest request;
    request.kind = FileOperationKind::kDelete;
    request.sources = items_;
    request.flags = FOF_ALLOWUNDO;
    FileOperationResult result = RunFileOperation(request);
    if (!result.ok) {
      return fail(result.aborted ? "The delete was cancelled."
                                 : ShowableName(result.failed.front().first) + ": " + result.failed.front().second);
    }
    return true;
  }
  if (verb == "rename") {
    if (items_.size() != 1 || !OnRename) return fail("Only one item can be renamed at a time.");
    // This only starts the edit; true does not mean that the name has changed.
    OnRename();
    return true;
  }
  if (verb == "properties") {
    // With nothing selected, the properties are those of the folder itself.
    if (ShowProperties) ShowProperties(items_.empty() ? std::vector<std::string>{folder_} : items_);
    return true;
  }
  return fail("Unknown command \"" + verb + "\".");
}

}  // namespace quarno
