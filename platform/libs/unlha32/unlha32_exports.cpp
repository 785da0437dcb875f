// "UNLHA32.DLL": reads lha/lzh archives through libarchive (listing, extraction, check)
// and writes them with its own writer (pack, update, freshen, delete).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/library_command.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "platform/libs/unlha32/lha_writer.hpp"

namespace {

int RunWrite(const quarno::arclib::ParsedCommand& command,
             std::vector<quarno::arclib::MemberFailure>& failures) {
  quarno::arclib::lha::WriteRequest request;
  if (!quarno::arclib::lha::RequestFromCommand(command, request)) {
    return quarno::kArcErrorCommandName;
  }
  return quarno::arclib::lha::WriteArchive(request, failures);
}

// The reader tells neither the packed size nor the CRC of a member; the
// headers hold both. Each listed member takes the next header of its name;
// what the header walk does not reach keeps what the reader said.
void AmendListing(const std::string& file, quarno::arclib::Listing& listing) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  std::vector<quarno::arclib::lha::MemberSpan> spans;
  if (::fstat(fd, &info) == 0) {
    quarno::arclib::lha::ScanMembers(
        [fd](std::uint64_t offset, void* into, size_t size) {
          return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
        },
        static_cast<std::uint64_t>(info.st_size), spans);
  }
  ::close(fd);
  std::multimap<std::string, const quarno::arclib::lha::MemberSpan*> by_name;
  for (const auto& span : spans) by_name.emplace(span.name, &span);
  for (quarno::arclib::MemberInfo& member : listing.members) {
    const auto found = by_name.lower_bound(member.name);  // the first of that name
    if (found == by_name.end() || found->first != member.name) continue;
    member.packed_size = found->second->data_size;
    member.crc = found->second->data_crc;
    by_name.erase(found);
  }
}

constexpr quarno::arclib::LibraryProfile kProfile{quarno::arclib::ArchiveKind::kLha, "x",
                                                  "e", false, RunWrite, AmendListing};
}  // namespace

QUARNO_LIBARCHIVE_LIBRARY(Unlha, kProfile)
