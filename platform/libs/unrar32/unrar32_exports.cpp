// "UNRAR32.DLL": reads RAR and RAR5 archives through libarchive (listing, extraction, check).
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/library_command.hpp"

namespace {
constexpr quarno::arclib::LibraryProfile kProfile{quarno::arclib::ArchiveKind::kRar, "-x",
                                                  "-e", false};
}  // namespace

QUARNO_LIBARCHIVE_LIBRARY(Unrar, kProfile)
