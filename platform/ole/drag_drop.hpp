// Drag and drop over Qt. A drag offers a data object through a QMimeData
// that fetches each format from it only when a receiver asks; a widget
// registered as a drop target hears enter, over, leave and drop with the data
// of any program wrapped as a data object.
#pragma once

#include <memory>
#include <map>
#include <string>

#include <QMimeData>
#include <QPixmap>
#include <QPoint>

#include "platform/ole/ole_interfaces.hpp"

class QDrag;
class QWidget;

namespace quarno::ole {

// The QMimeData a drag or the clipboard hands out for a data object. Each
// format is fetched once, on the thread that asks, without running the event
// loop, and a request made while one is being answered gets nothing.
class DataObjectMime : public QMimeData {
  Q_OBJECT

 public:
  explicit DataObjectMime(std::shared_ptr<IDataObject> data);
  const std::shared_ptr<IDataObject>& DataObject() const { return data_; }
  // Lets go of the data object once its drag is over. A receiver may still
  // read after the drop (many read the data on the drop message, which comes
  // after the button is up), so with `keep` every format is fetched first and
  // answered from then on; without it, nothing more is given.
  void LetGo(bool keep);
  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override;

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  std::shared_ptr<IDataObject> data_;
  QStringList kept_formats_;  // the formats offered once let go
  mutable std::map<std::string, QVariant> fetched_;  // one fetch per format
  mutable bool busy_ = false;
};

// A data object over a QMimeData from anywhere (the data is read, never
// written back: feedback to another program is not carried).
std::shared_ptr<IDataObject> WrapMimeData(const QMimeData* mime);

// The key state of a drag from Qt's buttons and modifiers.
std::uint32_t KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
Qt::DropActions DropActionsOf(std::uint32_t effects);
std::uint32_t EffectOf(Qt::DropAction action);

// The effect the keys ask for among the allowed ones: Shift and Ctrl link,
// Ctrl copies, Shift or no key moves; when that is not allowed, the first
// allowed of copy, move and link; 0 when nothing is allowed.
std::uint32_t ChooseDropEffectByKeys(std::uint32_t key_state, std::uint32_t allowed);

// Runs a prepared QDrag; tests put in one that ends at once with a chosen
// action (an offscreen drag ends with no drop).
class DragBackend {
 public:
  virtual ~DragBackend() = default;
  virtual Qt::DropAction Exec(QDrag& drag, Qt::DropActions allowed) = 0;
  // Whether the toolkit keeps the drag after Exec and deletes it itself
  // (else it is deleted as soon as Exec is done).
  virtual bool KeepsDrag() const { return false; }
};
// Installs a back end (null: the real one) and gives back the previous one.
DragBackend* SetDragBackend(DragBackend* backend);

struct DragPicture {
  QPixmap picture;
  QPoint hot_spot;
};

// Drags `data` from `source` widget. The result is DRAGDROP_S_DROP with the
// effect taken, or DRAGDROP_S_CANCEL. The action a drag reports is checked
// against those offered and against the source's own verdict at release.
HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& data, const std::shared_ptr<IDropSource>& source,
                   std::uint32_t ok_effects, std::uint32_t& effect, QWidget* origin = nullptr,
                   const DragPicture& picture = {});

// Makes `widget` accept drops for `target` until revoked or destroyed.
HRESULT RegisterDragDrop(QWidget* widget, std::shared_ptr<IDropTarget> target);
HRESULT RevokeDragDrop(QWidget* widget);

}  // namespace quarno::ole
