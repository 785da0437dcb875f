// The command entry of the libraries over libarchive: reads the command line and runs
// the extraction (or, for the tar library, packing and deleting) it names, and the
// entry points every such library exports.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"

namespace quarno::arclib {

struct ParsedCommand;

// Runs a command that writes an archive; kArcErrorCommandName for a word it does not
// know. Members at fault go into failures.
using WriteCommandFunction = int (*)(const ParsedCommand& command,
                                     std::vector<MemberFailure>& failures);

struct LibraryProfile {
  ArchiveKind kind;
  const char* extract_with_paths;     // e.g. "x"
  const char* extract_without_paths;  // e.g. "e" (null when none)
  bool tar_syntax;                    // "-f archive", "-o folder", "--use-directory=N"
  // The library's own writer, for the words that are not extraction (none: reads only).
  WriteCommandFunction write = nullptr;
  // Fills in what the reader does not tell of a listed archive's members (none:
  // the reader tells all).
  void (*amend_listing)(const std::string& file, Listing& listing) = nullptr;
};

int RunLibraryCommand(const LibraryProfile& profile, ArcWindow window, const char* command_line,
                      char* output, std::uint32_t output_size);
int RunExtractMem(const LibraryProfile& profile, const char* command_line, unsigned char* buffer,
                  std::uint32_t size, std::uint32_t* written);

}  // namespace quarno::arclib

// The entry points of one library over a profile; Prefix is the design's prefix
// (Unlha, Tar, Unrar, Cab).
#define QUARNO_LIBARCHIVE_LIBRARY(Prefix, profile)                                              \
  extern "C" {                                                                                   \
  int Prefix(quarno::ArcWindow window, const char* command, char* output, std::uint32_t size) {  \
    return quarno::arclib::RunLibraryCommand(profile, window, command, output, size);           \
  }                                                                                              \
  quarno::ArcHandle Prefix##OpenArchive(quarno::ArcWindow, const char* path, std::uint32_t) {   \
    return quarno::arclib::OpenListing(                                                          \
        [](const std::string& file, quarno::arclib::Listing& listing) {                          \
          const bool listed = quarno::arclib::ListArchive(profile.kind, file, listing);          \
          if (listed && profile.amend_listing) profile.amend_listing(file, listing);            \
          return listed;                                                                         \
        },                                                                                       \
        path);                                                                                   \
  }                                                                                              \
  int Prefix##FindFirst(quarno::ArcHandle handle, const char* wildcard,                          \
                        quarno::ArcMemberRecord* record) {                                       \
    return quarno::arclib::FindFirstMember(handle, wildcard, record);                            \
  }                                                                                              \
  int Prefix##FindNext(quarno::ArcHandle handle, quarno::ArcMemberRecord* record) {              \
    return quarno::arclib::FindNextMember(handle, record);                                       \
  }                                                                                              \
  int Prefix##CloseArchive(quarno::ArcHandle handle) {                                           \
    return quarno::arclib::CloseListing(handle);                                                 \
  }                                                                                              \
  int Prefix##CheckArchive(const char* path, int) {                                              \
    try {                                                                                        \
      return path ? quarno::arclib::CheckArchive(profile.kind, path) : 0;                        \
    } catch (...) {                                                                              \
      return 0;                                                                                  \
    }                                                                                            \
  }                                                                                              \
  int Prefix##SetOwnerWindowEx(quarno::ArcWindow window, void*) {                                \
    return quarno::arclib::LibraryOwner().Set(window) ? 1 : 0;                                   \
  }                                                                                              \
  int Prefix##KillOwnerWindowEx(quarno::ArcWindow window) {                                      \
    return quarno::arclib::LibraryOwner().Kill(window) ? 1 : 0;                                  \
  }                                                                                              \
  int Prefix##ExtractMem(quarno::ArcWindow, const char* command, unsigned char* buffer,          \
                         std::uint32_t size, void*, void*, std::uint32_t* written) {             \
    return quarno::arclib::RunExtractMem(profile, command, buffer, size, written);               \
  }                                                                                              \
  }
