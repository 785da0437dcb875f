// Game-package directories (PACK, SPAK, WAD2/3, IWAD/PWAD, PFF) from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/adapters/pak_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarno::TStringStream file(std::string(reinterpret_cast<const char*>(data), size));
  const quarno::PackageDirectory directory = quarno::ReadPackageDirectory(file);
  for (const quarno::ReaderEntry& entry : directory.listing.entries) {
    // Every member's data lie inside the file.
    if (entry.position < 0 || entry.size < 0 ||
        entry.position + entry.size > static_cast<int64_t>(size))
      std::abort();
  }
  return 0;
}
