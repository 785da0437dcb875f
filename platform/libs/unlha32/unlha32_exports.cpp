// "UNLHA32.DLL": reads lha/lzh archives through libarchive (listing, extraction, check)
// and writes them with its own writer (pack, update, freshen, delete).
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/library_command.hpp"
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

constexpr quarno::arclib::LibraryProfile kProfile{quarno::arclib::ArchiveKind::kLha, "x",
                                                  "e", false, RunWrite};
}  // namespace

QUARNO_LIBARCHIVE_LIBRARY(Unlha, kProfile)
