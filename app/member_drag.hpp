// Dragging selected archive members out of the member list to any drop
// target: the files are offered from a fresh run temp folder and extracted
// there only when the target takes the drop.
#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPoint>

#include "shell/data_format.hpp"

namespace quarno {

class TMainForm;

// What a drag offers for members named relative to the drag folder: a name
// without a folder offers the file, a name inside folders offers its top
// folder, each once.
std::vector<std::string> DragEntries(const std::string& folder, const std::vector<std::string>& relative_names);

// Runs one drag of the member list's selection; with restore_paths the
// members keep their folders. drCancelled when nothing is selected.
TDragResult DragMembersOut(TMainForm& window, bool restore_paths);

// Starts DragMembersOut when the mouse, pressed on a selected member list,
// has moved the toolkit's drag distance.
class TMemberDragStarter : public QObject {
 public:
  TMemberDragStarter(TMainForm& window, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm& window_;
  QPoint pressed_at_;
  bool armed_ = false;
};

}  // namespace quarno
