// Reads arbitrary bytes as an ACE archive. Whatever the input, the reader must
// end without a crash, and every member it reports must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/libs/unace/ace_header_reader.hpp"
#include "platform/base/streams.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarno::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  quarno::TAceHeaderReader reader(stream);
  if (reader.ReadMainHeader() != quarno::AceReadResult::kOk) return 0;
  for (int i = 0; i < 100000; ++i) {
    quarno::AceFileHeader file;
    if (reader.ReadNextFile(file) != quarno::AceReadResult::kOk) break;
    const bool has_data = (file.Flags & quarno::kAceFlagAddSize) != 0;
    if (file.DataOffset < 0 || static_cast<uint64_t>(file.DataOffset) > size) std::abort();
    if (has_data && file.PackedSize > size - static_cast<uint64_t>(file.DataOffset)) std::abort();
  }
  return 0;
}
