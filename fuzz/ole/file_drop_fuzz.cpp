// Arbitrary bytes as a file-drop block and as a uri-list; what is accepted
// must survive a round trip through our own writers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/mime_mapping.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> paths;
  if (quarno::ole::ParseFileDropBlock(data, size, paths)) {
    quarno::ole::GlobalMemory block = quarno::ole::MakeFileDropBlock(paths);
    std::vector<std::string> again;
    if (!quarno::ole::ParseFileDropBlock(block.data(), block.size(), again) || again != paths) {
      __builtin_trap();
    }
  }
  std::vector<std::string> listed =
      quarno::ole::PathsFromUriList(std::string(reinterpret_cast<const char*>(data), size));
  if (quarno::ole::PathsFromUriList(quarno::ole::UriListFromPaths(listed)) != listed) __builtin_trap();
  return 0;
}
