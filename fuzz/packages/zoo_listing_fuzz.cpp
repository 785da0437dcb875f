// ZOO directory chains from arbitrary bytes: the walk must end however the
// next-entry offsets point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/adapters/zoo_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarno::TStringStream file(std::string(reinterpret_cast<const char*>(data), size));
  const quarno::ReaderListing listing = quarno::ReadZooListing(file);
  // Each entry takes at least its fixed part of the file.
  if (listing.entries.size() > size / 38 + 1) std::abort();
  return 0;
}
