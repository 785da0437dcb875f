/*
 * Lists and extracts ARC archives by following their chain of member headers. ReadArcListing steps
 * from one header to the next by packed size and records where each header starts. Extraction
 * returns to that position, checks the header afresh, decodes the data into the target file and
 * compares checksums. Damage found while listing is added to the listing's problems, while
 * extraction sends the engine a message and fails just that member.
 */
#include "engine/adapters/arc_reader.hpp"

#include <memory>

#include "engine/ark_dir.hpp"
#include "formats/arc/arc_decode.hpp"
#include "formats/arc/arc_header.hpp"
#include "formats/arc/arc_member_io.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// The stored name ends at its NUL or at a byte 0xFF.
std::string ArcStoredName(const std::string& raw) {
  // Without a 0xFF byte, find returns npos and substr keeps the whole name.
  std::string name = raw.substr(0, raw.find('\xFF'));
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// Fills the first %s if there is one, so texts without a placeholder can be passed as well.
std::string WithName(std::string text, const std::string& name) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

// Stops at the first damaged spot but keeps the entries read before it, so a cut archive still
// lists its intact members.
ReaderListing ReadArcListing(TStream& file) {
  ReaderListing listing;
  const int64_t file_size = file.Size();
  file.Seek(0, soFromBeginning);
  for (;;) {
    ArcMemberHeader header;
    const ArcHeaderResult result = ReadArcMemberHeader(file, header);
    if (result == ArcHeaderResult::kEnd) break;
    if (result == ArcHeaderResult::kNoMarker) {
      // A missing marker at the very start means another file type; after at least one member it
      // means a missing end.
      listing.problems.push_back(listing.entries.empty()
                                     ? "the file is not an ARC archive"
                                     : "the archive ends without its end marker");
      break;
    }
    if (result == ArcHeaderResult::kTruncated) {
      listing.problems.push_back("the archive is cut short inside a member header");
      break;
    }
    // With data at 29 and a packed size of 100 the end is 129: a file of 129 bytes passes, one of
    // 128 is reported.
    const int64_t data_end = header.data_position + static_cast<int64_t>(header.packed_size);
    if (data_end > file_size) {
      listing.problems.push_back("the archive is cut short inside the data of " +
                                 ArcStoredName(header.name));
      break;
    }
    ReaderEntry entry;
    entry.stored_name = ArcStoredName(header.name);
    // The header's position, not the data's, because extraction reads the header again from here.
    entry.position = header.header_position;
    entry.size = header.unpacked_size;
    entry.packed_size = header.packed_size;
    entry.dos_date = header.dos_date;
    entry.dos_time = header.dos_time;
    entry.crc = Crc16Text(header.crc);
    listing.entries.push_back(std::move(entry));
    file.Seek(data_end, soFromBeginning);
  }
  return listing;
}

bool TArcReader::Run(TArkDir& engine, OperationType operation) {
  switch (operation) {
    case _List: return List(engine);
    case _Extract: return Extract(engine);
    default:
      engine.Message("ARC archives can only be listed and extracted.");
      return false;
  }
}

bool TArcReader::List(TArkDir& engine) {
  return ListWithReader(engine, [](TStream& file, const std::string&) {
    return ReadArcListing(file);
  });
}

bool TArcReader::Extract(TArkDir& engine) {
  return ExtractSelectedMembers(engine, [&engine](TStream& file, int64_t file_size,
                                                  const std::string& archive,
                                                  const ContentType& member) {
    const std::string shown = ExtractFileName(archive) + ": " + member.ShownName();

    // The member's header is read again where the list found it.
    ArcMemberHeader header;
    file.Seek(member.Position, soFromBeginning);
    // The order matters: the position is tested before the read, and header holds usable fields
    // for the last two tests once the read has succeeded.
    if (member.Position < 0 || member.Position >= file_size ||
        ReadArcMemberHeader(file, header) != ArcHeaderResult::kMember ||
        header.header_position != member.Position ||
        header.data_position + static_cast<int64_t>(header.packed_size) > file_size) {
      engine.Message(shown + " is no longer where the list found it; list the archive again.");
      return false;
    }
    // Tested before the target is prepared, so an unknown method does not touch the target folder.
    if (!IsKnownArcMethod(header.method)) {
      engine.Message(shown + " uses a storage method this program does not know (" +
                     std::to_string(header.method) + ").");
      return false;
    }

    bool failed = false;
    const std::string target = PrepareExtractTarget(engine, member, failed);
    // An empty target without a failure means the member is passed over, which counts as success.
    if (target.empty()) return !failed;

    // Declared out here because the output object that computes it lives inside the lambda.
    uint16_t crc = 0;
    try {
      WriteExtractedFile(engine, target, member, [&](TStream& out) {
        // Goes to the data explicitly instead of relying on where the header read left the stream.
        file.Seek(header.data_position, soFromBeginning);
        ArcPackedInput in(file, header.packed_size);
        ArcMemberOutput output(&out, header.unpacked_size);
        DecodeArcMember(header.method, in, output);
        output.Flush();
        crc = output.Crc();
      });
    } catch (const Exception& e) {
      // The exception's text may hold a %s for the member's name; catching it here limits the
      // failure to this member.
      engine.Message(shown + ": " + WithName(e.Message(), member.Name));
      return false;
    }
    // Compared once the file has been written, so a mismatch gives a warning and a failed result
    // but does not remove the file here.
    if (crc != header.crc) {
      engine.Message(WithName("WARNING: File %s fails CRC check", member.ShownName()));
      return false;
    }
    return true;
  });
}

namespace {
// The factory ignores its engine, since Run receives one with each call.
const AdapterRegistration kRegistration("arc-reader", {_SArc}, [](TArkDir&) {
  return std::make_unique<TArcReader>();
});
}  // namespace

}  // namespace quarno
