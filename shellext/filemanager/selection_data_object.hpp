// The data object the shell hands a context-menu handler: the selected paths in
// the file-drop format, the only one a handler asks for.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "shellext/shell_interfaces.hpp"

namespace quarno::filemanager {

class SelectionDataObject final : public IDataObject {
 public:
  // Starts with one reference, held by the caller.
  explicit SelectionDataObject(std::vector<std::string> paths) : paths_(std::move(paths)) {}

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  // A fresh block for every call: the receiver gives it back through ReleaseStgMedium.
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;

 private:
  ~SelectionDataObject() = default;

  std::atomic<ULONG> references_{1};
  std::vector<std::string> paths_;
};

}  // namespace quarno::filemanager
