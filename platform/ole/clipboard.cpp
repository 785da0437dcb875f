/*
 * Puts data objects on the Qt clipboard wrapped in a DataObjectMime, and gets them back by looking
 * for that wrapper. Finding it is how the read, flush and compare calls tell the program's own
 * data from another program's.
 */
#include "platform/ole/clipboard.hpp"

#include <QApplication>
#include <QClipboard>

#include "platform/ole/drag_drop.hpp"

namespace quarno::ole {

HRESULT OleSetClipboard(const std::shared_ptr<IDataObject>& data) {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) return E_FAIL;
  if (!data) clipboard->clear();
  else clipboard->setMimeData(new DataObjectMime(data));
  return S_OK;
}

std::shared_ptr<IDataObject> OleGetClipboard() {
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
  if (!mime) return nullptr;
  if (auto* ours = qobject_cast<const DataObjectMime*>(mime)) return ours->DataObject();
  return WrapMimeData(mime);
}

HRESULT OleFlushClipboard() {
  QClipboard* clipboard = QApplication::clipboard();
  const auto* ours = clipboard ? qobject_cast<const DataObjectMime*>(clipboard->mimeData()) : nullptr;
  if (!ours) return S_OK;
  auto* rendered = new QMimeData;
  // Every format is copied before setMimeData below, because that call makes the clipboard delete
  // the mime object it held, and `ours` points to it.
  for (const QString& type : ours->formats()) rendered->setData(type, ours->data(type));
  clipboard->setMimeData(rendered);
  return S_OK;
}

bool OleIsCurrentClipboard(const std::shared_ptr<IDataObject>& data) {
  QClipboard* clipboard = QApplication::clipboard();
  const auto* ours = clipboard ? qobject_cast<const DataObjectMime*>(clipboard->mimeData()) : nullptr;
  return ours && data && ours->DataObject() == data;
}

}  // namespace quarno::ole
