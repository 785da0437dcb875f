// "CAB32.DLL": reads cabinet archives through libarchive (listing, extraction, check).
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/library_command.hpp"

namespace {
constexpr quarno::arclib::LibraryProfile kProfile{quarno::arclib::ArchiveKind::kCab, "-x",
                                                  nullptr, false};
}  // namespace

QUARNO_LIBARCHIVE_LIBRARY(Cab, kProfile)
