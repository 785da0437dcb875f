// The binary form reader on any bytes: it returns text or throws EReadError,
// and never reads out of bounds, recurses without limit or grows without
// bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/exceptions.hpp"
#include "viewers/text/highlighters/form_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs should reach past the signature.
  std::string input = "TPF0";
  input.append(reinterpret_cast<const char*>(data), size);
  for (std::string_view bytes : {std::string_view(input), std::string_view(input).substr(4)}) {
    try {
      const std::string text = quarno::BinaryFormToText(bytes);
      if (text.size() > quarno::kMaxFormText) std::abort();
    } catch (const quarno::EReadError&) {
    }
  }
  return 0;
}
