// Packing one file's data into an archive being written: compressed with the method
// asked for, or stored when it would not shrink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/libs/unlha32/lha_writer.hpp"

namespace quarno::arclib::lha {

struct PackedMember {
  std::string method;  // what the data was written with: "-lh0-" when it did not shrink
  std::uint64_t packed_size = 0;
  std::uint16_t crc = 0;  // of the original bytes
};

// Reads `size` bytes from `in` (from its start) and writes them packed at the current
// position of `out`. 0 or the library's error code; a file that is not `size` bytes
// long any more is a read error. `stopped` hears the bytes read so far after each
// piece short of the last; true ends the packing as cancelled.
int PackFile(int in, std::uint64_t size, PackMethod method, int out, PackedMember& packed,
             const std::function<bool(std::uint64_t)>& stopped = {});

// Writes all of it, going on after short writes; false on an error.
bool WriteWhole(int fd, const void* data, size_t size);

}  // namespace quarno::arclib::lha
