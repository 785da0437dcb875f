// Each stand-in library's listing path on arbitrary bytes: the first byte picks the
// reader (tar family, LHA, RAR, cabinet, ARJ), the rest is the archive. The archive
// check reads every member's data as well.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/libs/tar32/arc_library_core.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/unarj32j/arj_header_reader.hpp"

using namespace quarno::arclib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int pick = data[0] % 5;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  Listing listing;
  if (pick == 4) {
    ListArjBytes(bytes, listing);
    return 0;
  }
  static const std::string path = [] {
    char name[] = "/tmp/archiver-listing-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  const ArchiveKind kinds[] = {ArchiveKind::kTar, ArchiveKind::kLha, ArchiveKind::kRar,
                               ArchiveKind::kCab};
  ListArchive(kinds[pick], path, listing);
  for (const MemberInfo& member : listing.members) {
    quarno::ArcMemberRecord record;
    FillMemberRecord(member, record);
  }
  CheckArchive(kinds[pick], path);
  return 0;
}
