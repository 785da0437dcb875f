#include "app/member_drag.hpp"

#include <filesystem>
#include <memory>
#include <unordered_set>

#include <QApplication>
#include <QMouseEvent>

#include "app/archive_commands.hpp"
#include "app/main_form.hpp"
#include "app/slot_guard.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "platform/gui/image_list.hpp"
#include "platform/base/paths.hpp"
#include "shell/drop_file_source.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {
// The visible selected rows of the list, cut from its viewport; null when
// none is in view.
QImage SelectionPicture(TArkListView& list) {
  // Only the rows in view are looked at: a selection may hold 100,000.
  const QRect view = list.viewport()->rect();
  const int first = list.indexAt(view.topLeft()).row();
  if (first < 0) return {};
  int last = list.indexAt(QPoint(0, view.bottom())).row();
  if (last < 0) last = list.RowCount() - 1;
  QRect area;
  for (int row = first; row <= last; ++row) {
    if (list.IsRowSelected(row)) area |= list.RowRect(row).intersected(view);
  }
  if (area.isEmpty()) return {};
  return list.viewport()->grab(area).toImage();
}

}  // namespace

std::vector<std::string> DragEntries(const std::string& folder, const std::vector<std::string>& relative_names) {
  std::vector<std::string> entries;
  // Each entry once, found by lookup: a drag of many members stays linear.
  std::unordered_set<std::string> seen;
  const std::string base = IncludeTrailingPathDelimiter(folder);
  for (const std::string& name : relative_names) {
    const size_t slash = name.find('\\');
    std::string entry = base + (slash == std::string::npos ? name : name.substr(0, slash));
    if (seen.insert(entry).second) entries.push_back(std::move(entry));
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
  // The picture under the cursor: the selected rows as the list shows them.
  TImageList images;
  const QImage picture = SelectionPicture(*window.ArkListView1());
  if (!picture.isNull()) {
    images.SetWidth(picture.width());
    images.SetHeight(picture.height());
    images.Add(picture);
    source->SetImages(&images);
    source->SetImageIndex(0);
    source->SetShowImage(true);
  }
  // What went wrong is told once the drag is over: no window may open while
  // the receiver waits for the files.
  TCommandOutcome outcome(window.EngineLog());
  bool extracted = false;  // the receiver took the drop and the members were asked for
  source->OnDrop = [&window, &members, &outcome, &extracted, folder, restore_paths](TDragType,
                                                                                     bool& continue_drop) {
    extracted = true;
    TArkDir& engine = window.ArkDir1();
    std::vector<int> indexes;
    indexes.reserve(members.size());
    for (const TMainForm::MemberRef& member : members) indexes.push_back(member.index);
    window.SelectMembersInEngine(indexes);
    SetPlainExtraction(engine, folder, restore_paths);
    // A member that did not come out whole is not handed to the receiver.
    continue_drop = outcome.Step(engine.Extract(), "Extracting from " + members.front().archive);
  };
  source->OnAfterDrop = [&window, &entries](TDragResult result, bool optimized) {
    if (result != drMoved) return;
    // The members leave the list, not the archive.
    window.ArkListView1()->Model().RemoveListRows(window.ArkListView1()->SelectedRows());
    if (optimized) return;
    for (const std::string& entry : entries) {
      std::error_code error;
      fs::remove_all(entry, error);
    }
  };
  const TDragResult result = source->RunDrag();
  // The extraction's own messages stood in the status bar while it ran; once the
  // drag is over it says how the job ended, as every command does.
  if (extracted) window.DoneStatus(outcome);
  return result;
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
        !window_.ArkListView1()->SelectedMemberIndexes().empty()) {
      armed_ = false;
      Guarded([this] { DragMembersOut(window_, window_.RestorePathsOnDrop()); })();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarno
