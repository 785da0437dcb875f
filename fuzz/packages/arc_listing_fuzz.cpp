// ARC member headers from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/adapters/arc_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarno::TStringStream file(std::string(reinterpret_cast<const char*>(data), size));
  const quarno::ReaderListing listing = quarno::ReadArcListing(file);
  int64_t previous = -1;
  for (const quarno::ReaderEntry& entry : listing.entries) {
    // Headers come in file order, each inside the file with its data.
    if (entry.position <= previous || entry.position + entry.packed_size > static_cast<int64_t>(size))
      std::abort();
    previous = entry.position;
  }
  return 0;
}
