/*
 * Carries drags between Qt and the OLE-style interfaces in both directions. Outgoing, DoDragDrop
 * wraps a data object in a DataObjectMime, which renders a format when it is asked for, runs the
 * drag through the current DragBackend and turns the resulting action into an effect. Incoming, a
 * DropFilter installed on a widget turns Qt's drag events into calls on an IDropTarget, and hands
 * it either the program's own data object or a MimeWrapper holding a copy of the foreign bytes.
 */
#include "platform/ole/drag_drop.hpp"

#include <map>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/ole/format_enumerator.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/ole/x11_drag_requests.hpp"

namespace quarno::ole {
namespace {

class QtDragBackend : public DragBackend {
 public:
  Qt::DropAction Exec(QDrag& drag, Qt::DropActions allowed) override { return drag.exec(allowed); }
  // On X11 the toolkit answers the receiver's reads after the drop from the
  // drag, and deletes it when the receiver says it is done; elsewhere it
  // deletes it once exec is over.
  bool KeepsDrag() const override { return true; }
};

// Returns a reference to the pointer itself, so SetDragBackend can replace the backend by
// assigning through it.
DragBackend*& Backend() {
  static QtDragBackend real;
  static DragBackend* current = &real;
  return current;
}

std::string Bytes(const QByteArray& data) { return std::string(data.constData(), static_cast<size_t>(data.size())); }

// Reads a whole medium's bytes (a block, or a stream from its start).
bool MediumBytes(const STGMEDIUM& medium, std::string& out) {
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    out.assign(medium.hGlobal->begin(), medium.hGlobal->end());
    return true;
  }
  if (medium.tymed == TYMED_ISTREAM && medium.pstm) {
    STATSTG stat;
    // Stat gives the length to copy, and the seek is needed because CopyTo starts at the stream's
    // current position, which need not be the beginning.
    if (!Succeeded(medium.pstm->Stat(stat)) || !Succeeded(medium.pstm->Seek(0, 0, nullptr))) return false;
    MemoryStream copy;
    if (!Succeeded(medium.pstm->CopyTo(copy, stat.cbSize, nullptr, nullptr))) return false;
    out.assign(copy.Bytes().begin(), copy.Bytes().end());
    return true;
  }
  return false;
}

// A data object over another program's mime data. It keeps one byte string for each format number
// and gives it out only as a global memory block.
class MimeWrapper : public IDataObject {
 public:
  explicit MimeWrapper(const QMimeData* mime) {
    // Copied now: the QMimeData of a drop lives only as long as the event.
    for (const QString& type : mime->formats()) {
      std::uint16_t format = FormatOfMimeType(type.toStdString());
      // Several mime types can map to one number: the first that yields data wins. Types without a
      // number are left out.
      if (format == 0 || data_.count(format)) continue;
      std::string bytes = Bytes(mime->data(type));
      std::uint32_t effect = 0;
      std::vector<std::string> paths;
      if (type == kCopiedFilesMime) {
        if (!ParseCopiedFilesText(bytes, effect, paths)) continue;
        // The value kept is a four-byte little-endian effect of which only the low byte is
        // carried, so effect 2 becomes 02 00 00 00.
        bytes.assign({static_cast<char>(effect), 0, 0, 0});
        // The paths stand in for a file list only when the source offers no URI list of its own.
        if (!data_.count(CF_HDROP) && !mime->hasFormat(kUriListMime)) data_[CF_HDROP] = UriListFromPaths(paths);
      }
      data_[format] = bytes;
    }
  }

  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override {
    HRESULT hr = QueryGetData(format);
    if (hr != S_OK) return hr;
    const std::string& bytes = data_.at(format.cfFormat);
    GlobalMemory block;
    // File lists are held as URI list text and turned into a drop block on each request. Text gets
    // a terminating zero that is not part of the stored bytes.
    if (format.cfFormat == CF_HDROP) {
      block = MakeFileDropBlock(PathsFromUriList(bytes));
    } else {
      block.assign(bytes.begin(), bytes.end());
      if (format.cfFormat == CF_TEXT) block.push_back(0);
    }
    medium = GlobalMedium(std::move(block));
    return S_OK;
  }
  HRESULT QueryGetData(const FORMATETC& format) override {
    if (format.dwAspect != DVASPECT_CONTENT || !data_.count(format.cfFormat)) return DV_E_FORMATETC;
    // tymed is a set of bits: a request for a block or a stream is accepted, one for a stream
    // alone gets DV_E_TYMED.
    return (format.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  HRESULT EnumFormatEtc(std::uint32_t direction, std::shared_ptr<IEnumFORMATETC>& out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // The map is sorted, so formats come out by ascending number and not in the order the source
    // listed them.
    for (const auto& [format, bytes] : data_) formats.push_back({format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    out = std::make_shared<FormatEnumerator>(std::move(formats));
    return S_OK;
  }

 private:
  std::map<std::uint16_t, std::string> data_;
};

// Passes a widget's drag events to its drop target.
class DropFilter : public QObject {
 public:
  // The widget is the filter's parent, so the filter and its hold on the target go when the widget
  // does, and RevokeDragDrop can find it among the children.
  DropFilter(QWidget* widget, std::shared_ptr<IDropTarget> target)
      : QObject(widget), target_(std::move(target)) {
    widget->setAcceptDrops(true);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        // The enter and move events derive from QDropEvent, so one cast serves all three cases.
        auto* drop = static_cast<QDropEvent*>(event);
        std::uint32_t keys = KeyStateOf(drop->buttons(), drop->modifiers());
        QPoint at = drop->position().toPoint();
        POINTL point{at.x(), at.y()};
        // Goes in as what the source permits and comes back as the target's answer.
        std::uint32_t effect = EffectsOf(drop->possibleActions());
        HRESULT hr;
        if (event->type() == QEvent::DragEnter) {
          data_ = DataOf(drop->mimeData());
          hr = target_->DragEnter(data_, keys, point, effect);
        } else if (event->type() == QEvent::DragMove) {
          hr = target_->DragOver(keys, point, effect);
        } else {
          if (!data_) data_ = DataOf(drop->mimeData());
          hr = target_->Drop(data_, keys, point, effect);
          data_.reset();
        }
        // The answer is cut to what the source offers, then a single action is picked, move before
        // copy before link. An answer of move and copy to a source that offers only copy becomes
        // CopyAction.
        effect &= EffectsOf(drop->possibleActions());
        Qt::DropAction action = effect & DROPEFFECT_MOVE   ? Qt::MoveAction
                                : effect & DROPEFFECT_COPY ? Qt::CopyAction
                                : effect & DROPEFFECT_LINK ? Qt::LinkAction
                                                           : Qt::IgnoreAction;
        if (Succeeded(hr) && action != Qt::IgnoreAction) {
          drop->setDropAction(action);
          drop->accept();
        } else if (event->type() == QEvent::DragEnter) {
          // The toolkit sends the moves and the drop only to a widget that
          // took the entry, but a target hears the whole drag whatever it
          // answered first: a drag that starts over a part taking nothing
          // (the dragged row itself) goes on to parts that take it.
          drop->setDropAction(Qt::IgnoreAction);
          drop->accept();
        } else {
          drop->ignore();
        }
        // Returning true ends the event here, so the widget's own drag handlers do not see it.
        return true;
      }
      case QEvent::DragLeave:
        target_->DragLeave();
        data_.reset();
        return true;
      default:
        return false;
    }
  }

  static std::uint32_t EffectsOf(Qt::DropActions actions) {
    std::uint32_t effects = 0;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
  }
  static std::shared_ptr<IDataObject> DataOf(const QMimeData* mime) {
    // Our own drag within the program: the data object itself, so feedback
    // it is given reaches it.
    if (auto* ours = qobject_cast<const DataObjectMime*>(mime)) return ours->DataObject();
    return WrapMimeData(mime);
  }

  std::shared_ptr<IDropTarget> target_;
  std::shared_ptr<IDataObject> data_;
};

}  // namespace

DataObjectMime::DataObjectMime(std::shared_ptr<IDataObject> data) : data_(std::move(data)) {}

// Ends the hold on the data object. With `keep`, every format is first rendered into fetched_, so
// later reads are answered from there; this has to happen while data_ is still set, since
// formats() and retrieveData both ask it. Without `keep` the list of formats becomes empty. A
// second call does nothing.
void DataObjectMime::LetGo(bool keep) {
  if (!data_) return;
  kept_formats_.clear();
  if (keep) {
    kept_formats_ = formats();
    for (const QString& mime : kept_formats_) retrieveData(mime, QMetaType(QMetaType::QByteArray));
  }
  data_.reset();
}

// Lists mime types in the order the object enumerates its formats. Formats without a mime type are
// skipped, and a type shared by several formats appears once.
QStringList DataObjectMime::formats() const {
  if (!data_) return kept_formats_;
  QStringList types;
  std::shared_ptr<IEnumFORMATETC> formats;
  if (!data_ || !Succeeded(data_->EnumFormatEtc(DATADIR_GET, formats)) || !formats) return types;
  FORMATETC format;
  while (formats->Next(1, &format, nullptr) == S_OK) {
    QString mime = QString::fromStdString(MimeTypeOfFormat(format.cfFormat));
    if (!mime.isEmpty() && !types.contains(mime)) types << mime;
  }
  return types;
}

bool DataObjectMime::hasFormat(const QString& mime) const { return formats().contains(mime); }

// Asks the object at most once for each type it gets as far as requesting: the outcome is cached
// even when GetData fails, so a failed format stays empty for the life of this object.
QVariant DataObjectMime::retrieveData(const QString& mime, QMetaType) const {
  auto cached = fetched_.find(mime.toStdString());
  if (cached != fetched_.end()) return cached->second;
  // If GetData leads back here, the nested read of an uncached type gets an empty value instead of
  // entering the object again. That value is not cached, so a later read can still succeed.
  if (busy_ || !data_) return {};
  std::uint16_t format = FormatOfMimeType(mime.toStdString());
  if (format == 0) return {};
  busy_ = true;
  FORMATETC request{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM};
  STGMEDIUM medium;
  std::string bytes;
  bool ok = Succeeded(data_->GetData(request, medium)) && MediumBytes(medium, bytes);
  ReleaseStgMedium(medium);
  busy_ = false;
  QVariant value;
  if (ok && format == CF_HDROP) {
    std::vector<std::string> paths;
    if (ParseFileDropBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), paths)) {
      value = QByteArray::fromStdString(UriListFromPaths(paths));
    }
  } else if (ok && format == CF_TEXT) {
    // The block may be longer than its text, so everything from the first zero on is dropped: "ab"
    // followed by two zeros gives "ab".
    size_t end = bytes.find('\0');
    if (end != std::string::npos) bytes.resize(end);
    value = QString::fromStdString(bytes);
  } else if (ok && mime == kCopiedFilesMime && bytes.size() >= 4) {
    // The desktop wants the word and the files together.
    std::uint32_t effect = static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8);
    // The object holds the effect and the file list under separate formats, so the list takes a
    // second GetData. The paths stay empty if that fails.
    std::vector<std::string> paths;
    STGMEDIUM files;
    std::string block;
    FORMATETC drop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (Succeeded(data_->GetData(drop, files)) && MediumBytes(files, block)) {
      ParseFileDropBlock(reinterpret_cast<const std::uint8_t*>(block.data()), block.size(), paths);
    }
    value = QByteArray::fromStdString(CopiedFilesText(effect, paths));
  } else if (ok) {
    value = QByteArray::fromStdString(bytes);
  }
  fetched_[mime.toStdString()] = value;
  return value;
}

std::shared_ptr<IDataObject> WrapMimeData(const QMimeData* mime) {
  if (!mime) return nullptr;
  return std::make_shared<MimeWrapper>(mime);
}

std::uint32_t KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::uint32_t keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  if (modifiers & Qt::AltModifier) keys |= MK_ALT;
  return keys;
}

// Ctrl with Shift asks for a link, Ctrl alone for a copy, anything else for a move. If the source
// does not allow that, the first allowed of copy, move and link is taken: with no keys and copy
// and link allowed, the wish is move and the result is copy.
std::uint32_t ChooseDropEffectByKeys(std::uint32_t key_state, std::uint32_t allowed) {
  bool shift = key_state & MK_SHIFT, ctrl = key_state & MK_CONTROL;
  std::uint32_t wanted = shift && ctrl ? DROPEFFECT_LINK : ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (allowed & wanted) return wanted;
  for (std::uint32_t effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
    if (allowed & effect) return effect;
  }
  return DROPEFFECT_NONE;
}

Qt::DropActions DropActionsOf(std::uint32_t effects) {
  Qt::DropActions actions;
  if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

std::uint32_t EffectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return DROPEFFECT_COPY;
    case Qt::MoveAction:
    // Qt's separate value for a move in which the target takes over the data; callers see a plain
    // move.
    case Qt::TargetMoveAction:
      return DROPEFFECT_MOVE;
    case Qt::LinkAction:
      return DROPEFFECT_LINK;
    default:
      return DROPEFFECT_NONE;
  }
}

// Null brings back the real toolkit backend. The pointer is stored without ownership, so a backend
// must stay alive while it is set; the returned one lets the caller restore it.
DragBackend* SetDragBackend(DragBackend* backend) {
  static QtDragBackend real;
  DragBackend* previous = Backend();
  Backend() = backend ? backend : &real;
  return previous;
}

HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& data, const std::shared_ptr<IDropSource>& source,
                   std::uint32_t ok_effects, std::uint32_t& effect, QWidget* origin,
                   const DragPicture& picture) {
  // Set first, so that every return but the successful one leaves the caller with no effect.
  effect = DROPEFFECT_NONE;
  if (!data || !source) return E_INVALIDARG;
  // On the heap: the toolkit may keep the drag after exec (see KeepsDrag).
  QPointer<QDrag> drag = new QDrag(origin);
  // The drag owns the mime object once it is set. Both QPointers turn null if the toolkit deletes
  // the objects during the drag, which the checks after Exec depend on.
  QPointer<DataObjectMime> offered = new DataObjectMime(data);
  drag->setMimeData(offered);
  if (!picture.picture.isNull()) {
    drag->setPixmap(picture.picture);
    drag->setHotSpot(picture.hot_spot);
  }
  // The connection holds only a raw pointer and does not keep the source alive. It is therefore
  // cut after Exec, since a drag that lives on could otherwise call a source that is gone.
  IDropSource* told = source.get();
  QObject::connect(drag, &QDrag::actionChanged,
                   [told](Qt::DropAction action) { told->GiveFeedback(EffectOf(action)); });
  AnswerDragDataRequests(offered);
  DragBackend* backend = Backend();
  Qt::DropAction action = backend->Exec(*drag, DropActionsOf(ok_effects));
  // The button is up now: the source has the last word.
  HRESULT verdict = source->QueryContinueDrag(action == Qt::IgnoreAction, 0);
  std::uint32_t taken = EffectOf(action) & ok_effects;  // never an action not offered
  // Needs both the source's consent and an offered effect: if only copy was offered and the action
  // comes back as move, `taken` is none and the drag counts as cancelled.
  const bool dropped = verdict != DRAGDROP_S_CANCEL && taken != DROPEFFECT_NONE;
  if (drag) QObject::disconnect(drag, &QDrag::actionChanged, nullptr, nullptr);
  // The drag may outlive this call; the data object and what stands behind
  // it need not.
  if (offered) offered->LetGo(dropped);
  if (drag && !backend->KeepsDrag()) delete drag;
  if (!dropped) return DRAGDROP_S_CANCEL;
  effect = taken;
  return DRAGDROP_S_DROP;
}

HRESULT RegisterDragDrop(QWidget* widget, std::shared_ptr<IDropTarget> target) {
  if (!widget || !target) return E_INVALIDARG;
  // Any earlier registration is removed first, so a widget has one target at a time and the latest
  // wins.
  RevokeDragDrop(widget);
  auto* filter = new DropFilter(widget, std::move(target));
  filter->setObjectName("quarno-drop-target");
  widget->installEventFilter(filter);
  return S_OK;
}

HRESULT RevokeDragDrop(QWidget* widget) {
  if (!widget) return E_INVALIDARG;
  for (QObject* child : widget->children()) {
    if (child->objectName() == "quarno-drop-target") {
      widget->removeEventFilter(child);
      // Deleting the child changes the list this loop walks, so the function has to return without
      // taking another step.
      delete child;
      widget->setAcceptDrops(false);
      return S_OK;
    }
  }
  return S_FALSE;
}

}  // namespace quarno::ole
