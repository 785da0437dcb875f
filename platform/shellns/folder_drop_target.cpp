/*
 * Turns a drag of files over a folder into a copy, a move or symbolic links there. DragEnter asks
 * the data object once whether it holds files and keeps the answer, which DragOver reuses because
 * it is given no data object. Drop reads the paths afresh, makes links itself and hands copies and
 * moves to RunFileOperation. It then reports the outcome through effect and keeps the errors in
 * failures_.
 */
#include "platform/shellns/folder_drop_target.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/paths.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/file_operation.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {

using namespace ole;

std::vector<std::string> DroppedPaths(const std::shared_ptr<IDataObject>& data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (data->GetData(format, medium) != S_OK || !medium.hGlobal) return paths;
  // Clearing on failure means a caller gets the whole list or nothing.
  if (!ParseFileDropBlock(medium.hGlobal->data(), medium.hGlobal->size(), paths)) paths.clear();
  return paths;
}

HRESULT FolderDropTarget::DragEnter(const std::shared_ptr<IDataObject>& data, std::uint32_t key_state,
                                    POINTL, std::uint32_t& effect) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  has_files_ = data && data->QueryGetData(format) == S_OK;
  effect = has_files_ ? ChooseDropEffectByKeys(key_state, effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT FolderDropTarget::DragOver(std::uint32_t key_state, POINTL, std::uint32_t& effect) {
  effect = has_files_ ? ChooseDropEffectByKeys(key_state, effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT FolderDropTarget::DragLeave() {
  has_files_ = false;
  return S_OK;
}

HRESULT FolderDropTarget::Drop(const std::shared_ptr<IDataObject>& data, std::uint32_t key_state, POINTL,
                               std::uint32_t& effect) {
  failures_.clear();
  std::vector<std::string> paths = DroppedPaths(data);
  effect = paths.empty() ? DROPEFFECT_NONE : ChooseDropEffectByKeys(key_state, effect);
  if (effect == DROPEFFECT_NONE) return S_OK;
  if (effect == DROPEFFECT_LINK) {
    for (const std::string& path : paths) {
      // The trailing delimiter goes first, so that a folder dropped as /a/b/ still gives the name
      // b.
      std::string link = JoinPath(folder_, ExtractFileName(ExcludeTrailingPathDelimiter(path)));
      // A link never replaces what is there.
      if (::symlink(path.c_str(), link.c_str()) != 0) {
        // A failed link is noted and the loop goes on with the next path.
        failures_.emplace_back(path, ShowableName(link) + ": " + std::strerror(errno));
      } else {
        ShellChangeNotifyPath(SHCNE_CREATE, link);
      }
    }
  } else {
    FileOperationRequest request;
    request.kind = effect == DROPEFFECT_MOVE ? FileOperationKind::kMove : FileOperationKind::kCopy;
    request.sources = paths;
    request.destinations = {folder_};
    request.flags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
    FileOperationResult result = RunFileOperation(request);
    failures_ = result.failed;
    // A cancelled operation is reported as no effect, whatever part of it was already carried out.
    if (result.aborted) effect = DROPEFFECT_NONE;
  }
  // A partial failure keeps the effect: of 3 paths, 2 failures still report it, while 3 turn it
  // into none.
  if (!failures_.empty() && failures_.size() == paths.size()) effect = DROPEFFECT_NONE;
  return S_OK;
}

}  // namespace quarno
