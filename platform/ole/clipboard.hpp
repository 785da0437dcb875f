// The clipboard for data objects, over QClipboard.
#pragma once

#include <memory>

#include "platform/ole/ole_interfaces.hpp"

namespace quarno::ole {

// Puts a data object on the clipboard (null empties it).
HRESULT OleSetClipboard(const std::shared_ptr<IDataObject>& data);
// What the clipboard holds: our own object when we put it there, else the
// data of another program as a data object (null when empty).
std::shared_ptr<IDataObject> OleGetClipboard();
// Renders every format now, so the data stays after our object is gone.
HRESULT OleFlushClipboard();
bool OleIsCurrentClipboard(const std::shared_ptr<IDataObject>& data);

}  // namespace quarno::ole
