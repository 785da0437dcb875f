// coders_decode_driver uu|xx|base64 ENCODED_FILE TARGET_FOLDER [NAME]
// Decodes one coded file into the folder (NAME for Base64 without a header)
// and prints the name of the file written.
#include <cstdio>
#include <string>

#include "formats/coders/text_file_coding.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s uu|xx|base64 ENCODED_FILE TARGET_FOLDER [NAME]\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  quarno::TextEncoding encoding;
  if (kind == "uu")
    encoding = quarno::TextEncoding::kUU;
  else if (kind == "xx")
    encoding = quarno::TextEncoding::kXX;
  else if (kind == "base64")
    encoding = quarno::TextEncoding::kBase64;
  else {
    std::fprintf(stderr, "unknown encoding: %s\n", argv[1]);
    return 2;
  }
  try {
    quarno::DecodedTextFile result =
        quarno::DecodeTextFile(argv[2], argv[3], encoding, argc > 4 ? argv[4] : "");
    for (const auto& message : result.messages) std::fprintf(stderr, "%s\n", message.c_str());
    std::printf("%s\n", result.path.c_str());
  } catch (const quarno::Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
