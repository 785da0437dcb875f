#include "app/member_drag.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QMouseEvent>

#include "app/main_form.hpp"
#include "app/slot_guard.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/paths.hpp"
#include "shell/drop_file_source.hpp"

namespace quarno {

namespace fs = std::filesystem;

std::vector<std::string> DragEntries(const std::string& folder, const std::vector<std::string>& relative_names) {
  std::vector<std::string> entries;
  const std::string base = IncludeTrailingPathDelimiter(folder);
  for (const std::string& name : relative_names) {
    const size_t slash = name.find('\\');
    const std::string entry = base + (slash == std::string::npos ? name : name.substr(0, slash));
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  return entries;
}

TDragResult DragMembersOut(TMainForm& window, bool restore_paths) {
  const std::vector<TMainForm::MemberRef> members = window.SelectedMembers();
  if (members.empty()) return drCancelled;
  std::vector<std::string> relative;
  for (const TMainForm::MemberRef& member : members) {
    const size_t slash = member.name.find_last_of('\\');
    relative.push_back(restore_paths || slash == std::string::npos ? member.name : member.name.substr(slash + 1));
  }
  // A folder of its own per drag, so a second drag never offers the files of
  // the first; it goes with the run's other temp folders.
  const std::string folder = window.NewRunTempFolder();
  const std::vector<std::string> entries = DragEntries(folder, relative);

  auto source = std::make_shared<TDropFileSource>();
  source->SetFiles(entries);
  source->DragTypes = DragTypeBit(dtCopy);
  source->AllowAsyncTransfer = false;
  source->Origin = window.ArkListView1();
  source->OnDrop = [&window, &members, folder, restore_paths](TDragType, bool&) {
    TArkDir& engine = window.ArkDir1();
    engine.SelectNone();
    for (const TMainForm::MemberRef& member : members) engine.SelectByName(member.name, member.archive);
    engine.SetExtractTo(folder);
    engine.SetExtractUsepath(restore_paths);
    engine.SetExtractOverwrite(false);
    engine.ExtractOptions.ExtractNested = false;
    engine.ExtractOptions.NestedToFolders = false;
    engine.Extract();
  };
  source->OnAfterDrop = [&window, &entries](TDragResult result, bool optimized) {
    if (result != drMoved) return;
    // The members leave the list, not the archive.
    for (QTreeWidgetItem* row : window.ArkListView1()->selectedItems()) delete row;
    if (optimized) return;
    for (const std::string& entry : entries) {
      std::error_code error;
      fs::remove_all(entry, error);
    }
  };
  return source->RunDrag();
}

TMemberDragStarter::TMemberDragStarter(TMainForm& window, QObject* parent) : QObject(parent), window_(window) {}

bool TMemberDragStarter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    armed_ = mouse->button() == Qt::LeftButton;
    pressed_at_ = mouse->position().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    armed_ = false;
  } else if (event->type() == QEvent::MouseMove && armed_) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if ((mouse->buttons() & Qt::LeftButton) &&
        (mouse->position().toPoint() - pressed_at_).manhattanLength() >= QApplication::startDragDistance() &&
        !window_.SelectedMembers().empty()) {
      armed_ = false;
      Guarded([this] { DragMembersOut(window_, window_.RestorePathsOnDrop()); })();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarno
