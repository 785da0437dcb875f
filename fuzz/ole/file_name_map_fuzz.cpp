// Arbitrary bytes as a file-name map in both widths; what is accepted must
// survive a round trip through our own writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/file_name_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool wide : {false, true}) {
    std::vector<std::string> names;
    if (!quarno::ole::ParseFileNameMap(data, size, wide, names)) continue;
    quarno::ole::GlobalMemory block = quarno::ole::MakeFileNameMap(names, wide);
    std::vector<std::string> again;
    if (!quarno::ole::ParseFileNameMap(block.data(), block.size(), wide, again) || again != names) {
      __builtin_trap();
    }
  }
  return 0;
}
