// Listing, the archive check, extraction into memory and the tar type, for every kind
// libarchive reads.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/base/files.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/libarchive_member_data.hpp"
#include "platform/libs/tar32/libarchive_reader.hpp"
#include "platform/libs/tar32/stored_names.hpp"

namespace quarno::arclib {

namespace {

// A header may carry no modification time; 0, the Unix epoch, then stands in for it.
std::int64_t EntryTime(archive_entry* entry) {
  return archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
}

// The format is known only once a header has been read, so this is called after Next. Seven
// characters are kept: "GNU tar format" becomes "GNU tar".
std::string MethodText(archive* a) {
  const char* name = archive_format_name(a);
  std::string text = name ? name : "";
  return text.substr(0, 7);
}

}  // namespace

// False means there is no such file or it is not of this kind. Damage or a stop still returns
// true: the members found so far stay in the listing and error_after holds the code.
bool ListArchive(ArchiveKind kind, const std::string& path, Listing& listing) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return false;
  if (IsEmptyLhaArchive(kind, path)) return true;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) {
    // Asked before the damage, because a stopped reader fails just as a damaged one does.
    if (reader.Stopped()) {
      listing.error_after = kArcErrorUserCancel;
      return true;
    }
    // Damaged before the first member: an archive that lists nothing and says why.
    if (!reader.Damage()) return false;
    listing.error_after = reader.Damage();
    return true;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still brings a usable entry. ARCHIVE_RETRY is numerically above it, so this
    // test lets it through and it needs its own below.
    if (r < ARCHIVE_WARN) {
      listing.error_after =
          reader.Stopped() ? kArcErrorUserCancel : ErrorCode(reader.Get(), kArcErrorHeaderBroken);
      break;
    }
    if (r == ARCHIVE_RETRY) {
      // A damaged header, skipped by the reader. In a compressed tarball the
      // stream itself is damaged: nothing after it is listed.
      if (listing.error_after < 0) {
        // The first damaged header's code is kept while the walk goes on; a fatal error later
        // still replaces it.
        listing.error_after = ErrorCode(reader.Get(), kArcErrorHeaderBroken);
      }
      if (reader.CompressedTarball()) break;
      continue;
    }
    MemberInfo member;
    member.name = reader.Name(entry);
    // The next line's back() also relies on the name not being empty.
    if (member.name.empty()) continue;
    if (IsFolderEntry(entry, member.name) && member.name.back() != '/') member.name += '/';
    // A size that is unset or negative becomes 0; cast as it is, -1 would turn into a huge
    // unsigned number.
    member.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                      ? static_cast<std::uint64_t>(archive_entry_size(entry))
                      : 0;
    member.dos_date_time = static_cast<std::uint32_t>(UnixTimeToDosDateTime(EntryTime(entry)));
    member.encrypted = archive_entry_is_encrypted(entry) != 0;
    member.method = MethodText(reader.Get());
    if (reader.Raw()) {
      // A lone compressed file tells its size only by being read.
      std::uint64_t size = 0;
      int error = 0;
      // The callback answers true to stop, while TellReading answers false then, hence the
      // negation. On failure the member is left out of the listing.
      if (!CopyData(reader.Get(), entry, -1, size, error, {},
                    [&reader](std::uint64_t) { return !reader.TellReading(); })) {
        listing.error_after = reader.Stopped() ? kArcErrorUserCancel : error;
        break;
      }
      member.size = size;
      member.packed_size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, FileSize(path)));
    }
    listing.members.push_back(std::move(member));
  }
  return true;
}

// Returns 1 only when every header reads, every member with data unpacks and the stream's end
// holds. The first doubt ends the walk with 0.
int CheckArchive(ArchiveKind kind, const std::string& path) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return 0;
  if (IsEmptyLhaArchive(kind, path)) return 1;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return 0;
  const CheckValues check_values(kind, path);
  // A set with a volume missing is not sound, whatever of it can be read.
  if (!check_values.CutOff().empty()) return 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) {
      // Sound members are not enough for a compressed stream, whose own check value lies behind
      // the last of them.
      return !reader.StreamToCheck() || StreamEndError(reader, path) == 0 ? 1 : 0;
    }
    // Unlike the listing, the check does not step over a damaged header.
    if (r < ARCHIVE_WARN || r == ARCHIVE_RETRY) return 0;
    if (archive_entry_is_encrypted(entry)) return 0;
    // A member without a name cannot be extracted: the archive is not sound.
    if (!reader.Raw() && Nameless(entry)) return 0;
    // Folders, links and devices carry no data to check (the RAR 5 reader refuses to
    // be asked for a folder's data).
    const mode_t type = archive_entry_filetype(entry);
    // Type 0 is a header that states no file type; its data is read like a regular file's.
    if (!reader.Raw() && type != AE_IFREG && type != 0) continue;
    // Some archives store data with a hard link, so one with a positive size is still read.
    if (archive_entry_hardlink(entry) && archive_entry_size(entry) <= 0) continue;
    std::uint64_t size = 0;
    int error = 0;
    const std::string name = reader.Name(entry);
    const std::uint64_t whole =
        archive_entry_size(entry) > 0 ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    // A stop asked meanwhile leaves the archive unproved: not sound.
    const auto stopped = [&](std::uint64_t done) {
      return ProgressSays(kArcStateProgress, name, "", whole, done);
    };
    if (!CopyData(reader.Get(), entry, -1, size, error, check_values.For(name), stopped)) {
      return 0;
    }
    // A regular file announced as 5000 bytes that yields 4096 fails here. Sparse files are exempt,
    // since their size counts holes that are not stored as data.
    if (archive_entry_size_is_set(entry) && archive_entry_filetype(entry) == AE_IFREG &&
        !archive_entry_hardlink(entry) &&
        static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))) != size &&
        !archive_entry_sparse_count(entry)) {
      return 0;
    }
  }
}

// The first member of that name is taken, even if the archive holds a later one. One longer than
// the buffer gives its first `size` bytes and still returns 0.
int ExtractToMemory(ArchiveKind kind, const std::string& path, const std::string& member,
                    unsigned char* buffer, std::uint32_t size, std::uint32_t* written) {
  const Utf8Names utf8_names;
  if (written) *written = 0;
  if (!FileExists(path)) return kArcErrorArchiveNotFound;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return kArcErrorNotArchive;
  const std::string wanted = NormalizeMemberName(member);
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) return kArcErrorFileNotExist;
    if (r < ARCHIVE_WARN) return ErrorCode(reader.Get(), kArcErrorHeaderBroken);
    if (r == ARCHIVE_RETRY) continue;
    if (reader.Name(entry) != wanted) continue;
    if (archive_entry_is_encrypted(entry)) return kArcErrorPassword;
    std::uint32_t total = 0;
    for (;;) {
      // Each read continues where the last ended: with a size of 10 and 4 bytes read, the next
      // asks for 6 at buffer + 4. The loop ends once total reaches size, so the subtraction cannot
      // wrap.
      const la_ssize_t n = archive_read_data(reader.Get(), buffer ? buffer + total : nullptr,
                                             buffer ? size - total : 0);
      if (n < 0) return ErrorCode(reader.Get(), kArcErrorCrc);
      if (n == 0) break;
      total += static_cast<std::uint32_t>(n);
      if (total >= size) break;
    }
    if (written) *written = total;
    return 0;
  }
}

int TarArchiveType(const std::string& path) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return 0;
  ArchiveReader reader(ArchiveKind::kTar, path);
  if (!reader.Open()) return 0;
  archive* a = reader.Get();
  // The mask drops the variant, so ustar (0x30001) and the other tar flavours all compare as
  // 0x30000.
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  const bool tar = format == ARCHIVE_FORMAT_TAR;
  if (!tar && !reader.Raw()) return 0;
  // The filter gives the compression and `tar` tells a tarball from a lone file: gzip around a
  // tarball is kTarTypeGzipTar, around anything else kTarTypeGzip.
  switch (reader.Filter()) {
    case ARCHIVE_FILTER_NONE: return tar ? kTarTypePlain : 0;
    case ARCHIVE_FILTER_GZIP: return tar ? kTarTypeGzipTar : kTarTypeGzip;
    case ARCHIVE_FILTER_COMPRESS: return tar ? kTarTypeCompressTar : kTarTypeCompress;
    case ARCHIVE_FILTER_BZIP2: return tar ? kTarTypeBzip2Tar : kTarTypeBzip2;
    // A tarball under another filter, such as xz, has no type here even though the reader opened
    // it.
    default: return 0;
  }
}

}  // namespace quarno::arclib
