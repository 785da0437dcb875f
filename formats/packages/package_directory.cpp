/*
 * Reads the entry table of a game package into a list of names, offsets and lengths. The magic
 * picks a LayoutInfo and tells where the header keeps the count and the directory offset; from
 * there one loop serves all layouts. Problems with the header or the directory's place end the
 * reading with no entries, while a bad entry is only reported and left out.
 */
#include "formats/packages/package_directory.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quarno {

namespace {

struct LayoutInfo {
  int64_t entry_size;   // bytes per directory entry
  int offset_at;        // of the data offset inside an entry
  int length_at;        // of the data length
  int name_at;
  int name_width;
};

constexpr LayoutInfo kPackInfo{64, 56, 60, 0, 56};
constexpr LayoutInfo kSpakInfo{128, 120, 124, 0, 120};
constexpr LayoutInfo kWad2Info{32, 0, 4, 16, 16};
constexpr LayoutInfo kIwadInfo{16, 0, 4, 8, 8};
constexpr LayoutInfo kPffInfo{32, 4, 8, 16, 16};

// Counts from 1 for the reader of the message: index 0 with the name "MAP" gives "entry 1 (MAP)".
std::string EntryLabel(int64_t index, const std::string& name) {
  return "entry " + std::to_string(index + 1) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

PackageDirectory ReadPackageDirectory(TStream& file) {
  PackageDirectory result;
  ReaderListing& listing = result.listing;
  const int64_t file_size = file.Size();

  uint8_t header[20] = {};
  if (!ReadAt(file, file_size, 0, header, 12)) {
    listing.problems.push_back("the file is too short for a package header");
    return result;
  }
  const std::string magic(reinterpret_cast<const char*>(header), 4);

  LayoutInfo info{};
  uint64_t count = 0;
  uint64_t directory = 0;
  if (magic == "SPAK" || magic == "PACK") {
    result.layout = magic == "SPAK" ? PackageLayout::kSpak : PackageLayout::kPack;
    info = magic == "SPAK" ? kSpakInfo : kPackInfo;
    directory = ReadLe32(header + 4);
    // These headers give the directory's length in bytes, not a count. The division drops an
    // incomplete last entry: 200 bytes of 64-byte entries give 3.
    count = ReadLe32(header + 8) / static_cast<uint64_t>(info.entry_size);
  } else if (magic == "WAD2" || magic == "WAD3") {
    result.layout = PackageLayout::kWad2;
    info = kWad2Info;
    count = ReadLe32(header + 4);
    directory = ReadLe32(header + 8);
  } else if (magic == "IWAD" || magic == "PWAD") {
    result.layout = PackageLayout::kIwad;
    info = kIwadInfo;
    count = ReadLe32(header + 4);
    directory = ReadLe32(header + 8);
  } else if (header[4] == 'P' && header[5] == 'F' && header[6] == 'F') {
    // The first read took only 12 bytes, enough for the other layouts; the record size and
    // directory offset here reach up to byte 20.
    if (!ReadAt(file, file_size, 0, header, 20)) {
      listing.problems.push_back("the file is too short for a package header");
      return result;
    }
    result.layout = PackageLayout::kPff;
    info = kPffInfo;
    count = ReadLe32(header + 8);
    const uint32_t record_size = ReadLe32(header + 12);
    directory = ReadLe32(header + 16);
    // Records are read 32 bytes at a time and stepped by the header's size;
    // shorter records would overlap the next one.
    if (record_size < kPffInfo.entry_size) {
      listing.problems.push_back("the package's directory records are too short (" +
                                 std::to_string(record_size) + " bytes)");
      // The layout was already set above, so it is taken back here. A directory outside the file,
      // by contrast, keeps its layout.
      result.layout = PackageLayout::kUnknown;
      return result;
    }
    info.entry_size = record_size;
  } else {
    listing.problems.push_back("the file is not a game package of a known layout");
    return result;
  }

  // The whole directory must lie inside the file (64-bit sums: no wrap-around).
  const uint64_t directory_bytes = count * static_cast<uint64_t>(info.entry_size);
  // The order matters: directory is compared with the file size first, so the subtraction in the
  // last test cannot wrap. The product cannot wrap either, as both factors come from at most 32
  // bits.
  if (count > static_cast<uint64_t>(file_size) ||
      directory > static_cast<uint64_t>(file_size) ||
      directory_bytes > static_cast<uint64_t>(file_size) - directory) {
    listing.problems.push_back("the package's directory lies outside the file");
    return result;
  }

  // PFF records are read 32 bytes at a time whatever their size.
  const int64_t want = result.layout == PackageLayout::kPff ? kPffInfo.entry_size : info.entry_size;
  std::vector<uint8_t> record(static_cast<size_t>(want));
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t at = static_cast<int64_t>(directory + i * info.entry_size);
    // The range was checked above, so this catches a read that fails all the same; entries found
    // so far stay in the list.
    if (!ReadAt(file, file_size, at, record.data(), want)) {
      listing.problems.push_back("the package's directory is cut short");
      break;
    }
    ReaderEntry entry;
    entry.stored_name = NameFromField(record.data() + info.name_at,
                                      static_cast<size_t>(info.name_width));
    const uint64_t offset = ReadLe32(record.data() + info.offset_at);
    const uint64_t length = ReadLe32(record.data() + info.length_at);
    // Empty entries (markers in WAD files) hold no data, wherever they point.
    if (length > 0 && (offset > static_cast<uint64_t>(file_size) ||
                       length > static_cast<uint64_t>(file_size) - offset)) {
      listing.problems.push_back(EntryLabel(static_cast<int64_t>(i), entry.stored_name) +
                                 " points outside the file");
      continue;
    }
    // An empty entry may carry a meaningless offset, so its position is set to 0 instead of
    // passing that on.
    entry.position = length > 0 ? static_cast<int64_t>(offset) : 0;
    entry.size = static_cast<int64_t>(length);
    entry.packed_size = 0;
    listing.entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace quarno
