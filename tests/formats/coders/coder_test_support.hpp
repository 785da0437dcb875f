// Small helpers shared by the coder tests.
#pragma once

#include <string>
#include <string_view>

#include "formats/coders/enc_coder.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::coder_test {

using testing::NoiseBytes;

// Everything the coder puts out for text given whole, without the item codes.
inline std::string Code(TEncCoder& coder, std::string_view text) {
  std::string out = coder.ProcessString(text);
  std::string rest = coder.FinishInput();
  CutAtDelimiter(out, ";", true);
  CutAtDelimiter(rest, ";", true);
  return out + rest;
}

// The same, with the text given in pieces of `piece` bytes.
inline std::string CodeInPieces(TEncCoder& coder, std::string_view text, size_t piece) {
  std::string all;
  for (size_t pos = 0; pos < text.size(); pos += piece) {
    std::string out = coder.ProcessString(text.substr(pos, piece));
    CutAtDelimiter(out, ";", true);
    all += out;
  }
  std::string rest = coder.FinishInput();
  CutAtDelimiter(rest, ";", true);
  return all + rest;
}

// All notifications, as "<code>;<text>" items in their order.
inline std::vector<std::string> Notifications(TEncCoder& coder) {
  std::vector<std::string> items;
  for (std::string item = coder.TakeNotification(); !item.empty(); item = coder.TakeNotification())
    items.push_back(item);
  return items;
}

}  // namespace quarno::coder_test
