// The registry file parser either rejects a text or reads it so that writing it out
// and reading it again gives the same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/registry_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace quarno;
  RegistryKeyNode root;
  std::string error;
  if (!ParseRegistryText(text, "HKEY_CURRENT_USER", root, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = FormatRegistryText(root, "HKEY_CURRENT_USER");
  RegistryKeyNode again;
  if (!ParseRegistryText(written, "HKEY_CURRENT_USER", again, error)) std::abort();
  if (FormatRegistryText(again, "HKEY_CURRENT_USER") != written) std::abort();
  return 0;
}
