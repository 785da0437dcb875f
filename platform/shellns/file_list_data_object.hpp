// A data object of file paths, as cut and copy put on the clipboard: the
// file-drop list, the paths as text, and the preferred drop effect (move for
// cut, copy for copy).
#pragma once

#include <string>
#include <vector>

#include "platform/ole/ole_interfaces.hpp"

namespace quarno {

class FileListDataObject : public ole::IDataObject {
 public:
  FileListDataObject(std::vector<std::string> paths, std::uint32_t preferred_effect);

  ole::HRESULT GetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) override;
  ole::HRESULT QueryGetData(const ole::FORMATETC& format) override;
  ole::HRESULT EnumFormatEtc(std::uint32_t direction, std::shared_ptr<ole::IEnumFORMATETC>& out) override;

 private:
  std::vector<std::string> paths_;
  std::uint32_t effect_;
  std::vector<ole::FORMATETC> formats_;
};

// The preferred drop effect a data object carries; `fallback` without one.
std::uint32_t PreferredDropEffect(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t fallback);

}  // namespace quarno
