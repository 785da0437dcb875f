// The archive kinds libarchive reads for the stand-in libraries: listing,
// extraction under the sanitiser, the archive check, extraction into memory, and
// writing and rewriting tarballs (plain, gzip, bzip2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/libs/tar32/arc_library_core.hpp"

namespace quarno::arclib {

enum class ArchiveKind { kTar, kLha, kRar, kCab };

bool ListArchive(ArchiveKind kind, const std::string& path, Listing& listing);
// A file by what names lead to it: device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// Extracts the selected members (all when none) under the folder; 0 or an error code.
// An existing file is replaced only once its new content is complete and verified; a
// member that fails is named in failures (when given) and the others go on. A member
// whose target is one of the kept files (through links too) is refused by name.
int ExtractArchive(ArchiveKind kind, const std::string& path, const std::string& folder,
                   bool use_paths, const std::vector<std::string>& selection,
                   std::vector<MemberFailure>* failures = nullptr,
                   const std::vector<FileIdentity>& keep = {});
// 1 when every member reads back without error, else 0.
int CheckArchive(ArchiveKind kind, const std::string& path);
int ExtractToMemory(ArchiveKind kind, const std::string& path, const std::string& member,
                    unsigned char* buffer, std::uint32_t size, std::uint32_t* written);
// TarGetArchiveType's answer.
int TarArchiveType(const std::string& path);

enum class TarCompression { kNone, kGzip, kBzip2 };
struct TarWriteRequest {
  std::string archive;
  std::string base_folder;          // names of new files are relative to it
  std::vector<std::string> add;     // files to add (replacing members of the same name)
  std::vector<std::string> remove;  // members to drop
  bool use_paths = true;            // store the relative path, else the bare name
  TarCompression compression = TarCompression::kNone;
  int level = -1;
};
// Writes the new tarball beside the old one and renames it over only when complete;
// 0 or a code, with what the system said (a full disk) in system_error when given.
// A file that grew or was written to while it was read is stored as read (its size
// when it was opened) and named in `changed` (kArcErrorFileChanged, the tarball
// still written); one that shrank cannot be, and fails the add, named too.
int WriteTar(const TarWriteRequest& request, int* system_error = nullptr,
             std::vector<MemberFailure>* changed = nullptr);

}  // namespace quarno::arclib
