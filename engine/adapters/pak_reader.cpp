#include "engine/adapters/pak_reader.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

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

constexpr int64_t kCopyBlock = 64 * 1024;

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
    entry.position = length > 0 ? static_cast<int64_t>(offset) : 0;
    entry.size = static_cast<int64_t>(length);
    entry.packed_size = 0;
    listing.entries.push_back(std::move(entry));
  }
  return result;
}

bool TPakReader::Run(TArkDir& engine, OperationType operation) {
  switch (operation) {
    case _List: return List(engine);
    case _Extract: return Extract(engine);
    default:
      engine.Message("Game packages can only be listed and extracted.");
      return false;
  }
}

bool TPakReader::List(TArkDir& engine) {
  // Packages store no dates: every member shows the package file's own date,
  // taken as each package is read.
  TDateTime date = 0;
  return ListWithReader(
      engine,
      [&date](TStream& file, const std::string& archive) {
        PackageDirectory directory = ReadPackageDirectory(file);
        const int32_t age = FileAge(archive);
        TDateTime value = 0;
        date = age != -1 && TryFileDateToDateTime(static_cast<uint32_t>(age), value) ? value : 0.0;
        return std::move(directory.listing);
      },
      [&date](ContentType& member) {
        member.Ratio = 0;
        member.DateTime = date;
      });
}

bool TPakReader::Extract(TArkDir& engine) {
  std::vector<char> block(kCopyBlock);
  return ExtractSelectedMembers(engine, [&engine, &block](TStream& file, int64_t file_size,
                                                          const std::string& archive,
                                                          const ContentType& member) {
    // The list may be older than the file: the data must still be inside it.
    if (member.Position < 0 || member.Size < 0 || member.Position > file_size ||
        member.Size > file_size - member.Position) {
      engine.Message(ExtractFileName(archive) + ": " + member.FullName() +
                     " points outside the file; it was not extracted.");
      return false;
    }
    bool failed = false;
    const std::string target = PrepareExtractTarget(engine, member, failed);
    if (target.empty()) return !failed;
    try {
      WriteExtractedFile(target, [&](TStream& out) {
        file.Seek(member.Position, soFromBeginning);
        int64_t left = member.Size;
        while (left > 0) {
          const int64_t n = std::min<int64_t>(left, kCopyBlock);
          file.ReadBuffer(block.data(), n);
          out.WriteBuffer(block.data(), n);
          left -= n;
        }
      });
    } catch (const Exception& e) {
      engine.Message(e.Message());
      return false;
    }
    // The package's own date, as the list shows it.
    const int32_t age = FileAge(archive);
    if (age != -1) FileSetDate(target, age);
    return true;
  });
}

namespace {
const AdapterRegistration kRegistration("package-reader", {_Pak}, [](TArkDir&) {
  return std::make_unique<TPakReader>();
});
}  // namespace

}  // namespace quarno
