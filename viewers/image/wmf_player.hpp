// A player of Windows metafiles that draws through the library's SVG device,
// made quiet: the library speaks on stderr unless told not to, and its
// failures come back as error codes, which are what the user is told.
#pragma once

#include <memory>

#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace quarno {

struct WmfPlayerCloser {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using WmfPlayer = std::unique_ptr<wmfAPI, WmfPlayerCloser>;

// Null when the library cannot make one.
inline WmfPlayer NewSvgWmfPlayer() {
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None || raw == nullptr) {
    if (raw) wmf_api_destroy(raw);
    return nullptr;
  }
  return WmfPlayer(raw);
}

}  // namespace quarno
