// Whatever the encoders make of any bytes, in any buffer size, decodes back
// to the same bytes.
#include <cstdlib>
#include <memory>
#include <string>

#include "formats/coders/base64_coder.hpp"
#include "formats/coders/uu_coder.hpp"

namespace {

// Takes a copy because CutAtDelimiter edits its argument; what the cut leaves is the data.
std::string Strip(std::string item) {
  quarno::CutAtDelimiter(item, ";", true);
  return item;
}

// Joins the stripped result of each piece with that of FinishInput, which also runs for empty
// input. A piece of zero would loop forever.
std::string Code(quarno::TEncCoder& coder, std::string_view input, size_t piece) {
  std::string out;
  for (size_t pos = 0; pos < input.size(); pos += piece)
    out += Strip(coder.ProcessString(input.substr(pos, piece)));
  return out + Strip(coder.FinishInput());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int buffer = data[0] % 100 + 1;
  const int kind = data[1] % 3;
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::unique_ptr<quarno::TEncCoder> encoder, decoder;
  if (kind == 0) {
    encoder = std::make_unique<quarno::TEncBase64Encoder>();
    decoder = std::make_unique<quarno::TEncBase64Decoder>();
  } else if (kind == 1) {
    encoder = std::make_unique<quarno::TEncUUEncoder>();
    decoder = std::make_unique<quarno::TEncUUDecoder>();
  } else {
    encoder = std::make_unique<quarno::TEncXXEncoder>();
    decoder = std::make_unique<quarno::TEncXXDecoder>();
  }
  encoder->SetFileName("f");
  encoder->SetBufferSize(buffer);
  // The piece is never a multiple of three, so cuts fall inside Base64's three-byte groups: buffer
  // 1 gives pieces of 4 bytes.
  const std::string coded = Code(*encoder, input, static_cast<size_t>(buffer) * 3 + 1);
  const std::string back = Code(*decoder, coded, static_cast<size_t>(buffer) + 5);
  // Nothing here catches exceptions, so a decoder that refuses the encoder's output fails the run
  // too.
  if (back != input) std::abort();
  return 0;
}
