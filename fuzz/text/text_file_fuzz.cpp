// Any bytes load; a file whose lines all end in LF (or all in CR LF) saves
// back byte for byte in the encoding it was read in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "viewers/text/text_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quarno::TTextFileContents contents = quarno::DecodeTextFile(bytes);
  const std::string back = quarno::EncodeTextFile(contents.lines, contents.dos_line_ends, contents.encoding);
  const std::string_view end = contents.dos_line_ends ? "\r\n" : "\n";
  // Uniform line ends: every CR is followed by LF exactly when the file is
  // dos, and the file ends with a line end.
  bool uniform = bytes.empty() || bytes.ends_with(end);
  for (std::size_t i = 0; uniform && i < size; ++i) {
    if (bytes[i] == '\r') uniform = i + 1 < size && bytes[i + 1] == '\n';
    if (bytes[i] == '\n') uniform = contents.dos_line_ends == (i > 0 && bytes[i - 1] == '\r');
  }
  if (uniform && back != bytes) std::abort();
  return 0;
}
