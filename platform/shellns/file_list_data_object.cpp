/*
 * Offers a list of paths in three formats, each as a block of global memory, and reads the
 * preferred drop effect back from any data object. The constructor fills the format table, which
 * both QueryGetData and EnumFormatEtc use, so what is listed and what is accepted agree.
 */
#include "platform/shellns/file_list_data_object.hpp"

#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/format_enumerator.hpp"
#include "platform/ole/mime_mapping.hpp"

namespace quarno {

using namespace ole;

FileListDataObject::FileListDataObject(std::vector<std::string> paths, std::uint32_t preferred_effect)
    : paths_(std::move(paths)), effect_(preferred_effect) {
  for (std::uint16_t format : {CF_HDROP, CF_TEXT, RegisterClipboardFormat(kPreferredDropEffect)}) {
    formats_.push_back({format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  }
}

HRESULT FileListDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  // This check lets through just the three offered formats, so the last branch below can take the
  // format to be the drop effect.
  HRESULT hr = QueryGetData(format);
  if (hr != S_OK) return hr;
  if (format.cfFormat == CF_HDROP) {
    medium = GlobalMedium(MakeFileDropBlock(paths_));
  } else if (format.cfFormat == CF_TEXT) {
    std::string text;
    for (const std::string& path : paths_) text += path + "\r\n";
    GlobalMemory block(text.begin(), text.end());
    block.push_back(0);
    medium = GlobalMedium(std::move(block));
  } else {
    // The effect goes out lowest byte first, whatever the machine's byte order: 2 becomes 02 00 00
    // 00. PreferredDropEffect puts the bytes together in the same order.
    medium = GlobalMedium({static_cast<std::uint8_t>(effect_), static_cast<std::uint8_t>(effect_ >> 8),
                           static_cast<std::uint8_t>(effect_ >> 16), static_cast<std::uint8_t>(effect_ >> 24)});
  }
  return S_OK;
}

HRESULT FileListDataObject::QueryGetData(const FORMATETC& format) {
  if (format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  for (const FORMATETC& offered : formats_) {
    if (offered.cfFormat == format.cfFormat) return (format.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  return DV_E_FORMATETC;
}

HRESULT FileListDataObject::EnumFormatEtc(std::uint32_t direction, std::shared_ptr<IEnumFORMATETC>& out) {
  if (direction != DATADIR_GET) return E_NOTIMPL;
  out = std::make_shared<FormatEnumerator>(formats_);
  return S_OK;
}

std::uint32_t PreferredDropEffect(const std::shared_ptr<IDataObject>& data, std::uint32_t fallback) {
  if (!data) return fallback;
  FORMATETC format{RegisterClipboardFormat(kPreferredDropEffect), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (data->GetData(format, medium) != S_OK || !medium.hGlobal || medium.hGlobal->size() < 4) return fallback;
  const auto& b = *medium.hGlobal;
  // The top byte is widened to unsigned first: shifted by 24 as an int, a value of 128 or more
  // would reach the sign bit.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace quarno
