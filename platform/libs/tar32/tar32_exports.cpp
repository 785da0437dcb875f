// "tar32.dll": tar, cpio, ar (with .deb), rpm and lone gzip, bzip2 and compress files
// through libarchive; writes and rewrites plain, gzip and bzip2 tarballs.
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/library_command.hpp"

namespace {
constexpr quarno::arclib::LibraryProfile kTarProfile{quarno::arclib::ArchiveKind::kTar, "x",
                                                     nullptr, true};
}  // namespace

QUARNO_LIBARCHIVE_LIBRARY(Tar, kTarProfile)

extern "C" int TarGetArchiveType(const char* path) {
  try {
    return path ? quarno::arclib::TarArchiveType(path) : 0;
  } catch (...) {
    return 0;
  }
}
