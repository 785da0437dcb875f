/*
 * Unpacks the members of an ARC archive one after another into the output folder and counts the
 * results in a summary. ExtractArcStream reads a header and hands it to ExtractMember, which
 * decodes the data into a temporary file, gives that its final name and moves the archive to the
 * next header. A member that fails is reported and passed over, while a broken archive structure
 * ends the run with archive_error set.
 */
#include "formats/arc/arc_extractor.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/arc/arc_decode.hpp"
#include "formats/arc/arc_member_io.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

namespace {

void Abort(const std::string& text) { ShowMessage("ABORT: " + text); }

// Puts the member's name where the message has "%s".
std::string WithName(std::string text, const std::string& name) {
  // Only the first "%s" is replaced, and a text without one comes back unchanged, so messages that
  // name no member can pass through too.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

void TArcExtractor::SetArcFileName(const std::string& name) {
  // The empty name is stored all the same; ExtractArcArchive then refuses it and sets
  // archive_error.
  if (name.empty()) Abort("No file name entered");
  arc_file_name_ = name;
}

ArcExtractSummary TArcExtractor::ExtractArcArchive() {
  if (arc_file_name_.empty()) {
    Abort("No file name entered");
    ArcExtractSummary summary;
    summary.archive_error = true;
    return summary;
  }
  // This lies outside any try block, so a failure to open the archive reaches the caller as an
  // exception, not through the summary.
  TFileStream archive(arc_file_name_, fmOpenRead | fmShareDenyWrite);
  return ExtractArcStream(archive);
}

ArcExtractSummary TArcExtractor::ExtractArcStream(TStream& archive) {
  ArcExtractSummary summary;
  const int64_t archive_size = archive.Size();
  for (;;) {
    ArcMemberHeader header;
    switch (ReadArcMemberHeader(archive, header)) {
      case ArcHeaderResult::kEnd:
        return summary;
      case ArcHeaderResult::kNoMarker:
      case ArcHeaderResult::kTruncated:
        Abort("Archive length error");
        summary.archive_error = true;
        return summary;
      case ArcHeaderResult::kMember:
        break;
    }
    // False means that no further header can be found; a member that merely failed returns true
    // and the loop goes on.
    if (!ExtractMember(archive, archive_size, header, summary)) {
      summary.archive_error = true;
      return summary;
    }
  }
}

bool TArcExtractor::ExtractMember(TStream& archive, int64_t archive_size,
                                  const ArcMemberHeader& header, ArcExtractSummary& summary) {
  // Data starting at 29 with a packed size of 100 ends at 129, where the next header begins.
  const int64_t data_end = header.data_position + static_cast<int64_t>(header.packed_size);
  const std::string& name = header.name;

  // Checked before anything is created, since neither the data nor a next header can be read in
  // full beyond the archive's end.
  if (data_end > archive_size) {
    Abort(WithName("File %s is cut short: the archive ends inside its data", name));
    ++summary.failed;
    return false;
  }
  // Whatever happens to this member, the next header follows its data.
  auto next_member = [&] { archive.Seek(data_end, soFromBeginning); };

  if (!IsKnownArcMethod(header.method)) {
    Abort(WithName("File %s uses a storage method this program does not know (" +
                       std::to_string(header.method) + ")",
                   name));
    ++summary.failed;
    next_member();
    return true;
  }

  std::string target;
  try {
    target = SafeExtractName(output_folder_, name);
  } catch (const EUnsafePath& e) {
    Abort(e.Message());
    ++summary.failed;
    next_member();
    return true;
  }
  // A name that leads to the output folder itself would have the member take the folder's place.
  if (target == ExcludeTrailingPathDelimiter(output_folder_) || name.empty()) {
    Abort(WithName("The name \"%s\" in the archive is not a file name; it was not extracted.",
                   name));
    ++summary.failed;
    next_member();
    return true;
  }

  uint16_t crc = 0;
  // Written beside its name under one of ours, which it takes only when whole: a
  // member that stops half-way is not left behind as if it were whole.
  TExtractedFile file;
  try {
    if (!file.Create(target))
      throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
    THandleStream stream(file.Descriptor());
    ArcPackedInput in(archive, header.packed_size);
    ArcMemberOutput out(&stream, header.unpacked_size);
    DecodeArcMember(header.method, in, out);
    // Decoding leaves the output unflushed, so the flush has to come before the checksum is taken
    // and before the file gets its final name.
    out.Flush();
    crc = out.Crc();
    if (!file.Place(true))
      throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
  } catch (const Exception& e) {
    // The partial file goes first, whatever the error was. Data and stream errors then cost just
    // this member, while other exceptions are passed on and end the extraction.
    file.Discard();
    const auto* data_error = dynamic_cast<const EArcDataError*>(&e);
    if (data_error == nullptr && dynamic_cast<const EStreamError*>(&e) == nullptr) throw;
    Abort(WithName(e.Message(), name));
    ++summary.failed;
    next_member();
    return true;
  }

  // A member with a wrong checksum is kept and counted twice: one such member gives extracted 1
  // and crc_errors 1, with failed still 0.
  ++summary.extracted;
  if (crc != header.crc) {
    ShowMessage(WithName("WARNING: File %s fails CRC check", name));
    ++summary.crc_errors;
  }
  // The decoder may stop before the end of the packed data, so the position is set from the header
  // and not taken from where reading stopped.
  next_member();
  return true;
}

}  // namespace quarno
