/*
 * Turns a content-transfer name and a direction into a new coder by scanning a fixed table of
 * factories; the caller owns the result, and two calls never share a coder.
 */
#include "formats/coders/coder_registry.hpp"

#include "formats/coders/base64_coder.hpp"
#include "formats/coders/uu_coder.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {
template <class T>
std::function<std::unique_ptr<TEncCoder>()> Maker() {
  return [] { return std::unique_ptr<TEncCoder>(new T()); };
}
}  // namespace

const std::vector<TEncCoderEntry>& CoderRegistry() {
  // Built once, on the first call, so the returned reference stays valid until the program's
  // statics are destroyed.
  static const std::vector<TEncCoderEntry> entries = {
      {"TEncCoder", kCoderEncoder, 0, "application/octet-stream", Maker<TEncCoder>()},
      {"TEncCoder", kCoderDecoder, 0, "application/octet-stream", Maker<TEncCoder>()},
      {"TEncBase64Encoder", kCoderEncoder, 8, "base64", Maker<TEncBase64Encoder>()},
      {"TEncBase64Decoder", kCoderDecoder, 8, "base64", Maker<TEncBase64Decoder>()},
      {"TEncUUEncoder", kCoderEncoder, 8, "x-uu", Maker<TEncUUEncoder>()},
      {"TEncUUDecoder", kCoderDecoder, 8, "x-uu", Maker<TEncUUDecoder>()},
      {"TEncXXEncoder", kCoderEncoder, 8, "x-xx", Maker<TEncXXEncoder>()},
      {"TEncXXDecoder", kCoderDecoder, 8, "x-xx", Maker<TEncXXDecoder>()},
  };
  return entries;
}

std::unique_ptr<TEncCoder> CreateCoder(std::string_view content_transfer, int direction) {
  // Names appear twice, so direction decides: "BASE64" with 128 gives the Base64 decoder, and a
  // direction other than 0 or 128 matches nothing.
  for (const auto& entry : CoderRegistry())
    if (entry.direction == direction && SameText(entry.content_transfer, content_transfer))
      return entry.create();
  return nullptr;
}

}  // namespace quarno
