// The listing library of ACE archives. It walks the headers with the header
// reader and answers one entry at a time; it unpacks nothing, so every
// operation but skipping reports that the method is not supported here.
#include <cstring>
#include <memory>
#include <string>

#include "platform/libs/unace/ace_header_reader.hpp"
#include "platform/libs/unace/ace_library_abi.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/streams.hpp"

namespace {

using namespace quarno;

// What the opaque handle points to. The reader refers to *stream, so it is declared after it and
// thus destroyed before it.
struct ListedArchive {
  std::string name;
  std::unique_ptr<TFileStream> stream;
  std::unique_ptr<TAceHeaderReader> reader;
  AceOpenArchiveRecord callbacks{};
  std::string password;
};

// Read errors take the default branch.
int CodeOf(AceReadResult result) {
  switch (result) {
    case AceReadResult::kOk: return 0;
    case AceReadResult::kEnd: return kAceEndOfArchive;
    case AceReadResult::kNotAce: return kAceNotAnArchive;
    case AceReadResult::kBroken: return kAceBrokenArchive;
    default: return kAceReadFailed;
  }
}

// Cuts the text to leave room for the NUL: 300 bytes into a field of 260 become 259 and the NUL.
// `size` must be at least 1, or size - 1 wraps round.
void CopyText(char* field, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

extern "C" {

// On success the caller owns the handle and gives it back through ACECloseArchive; on failure
// everything made here is freed and OpenResult tells why. A null record or name gets nullptr with
// no code set.
void* ACEOpenArchive(AceOpenArchiveRecord* record) {
  if (!record || !record->ArchiveName) return nullptr;
  auto archive = std::make_unique<ListedArchive>();
  archive->name = record->ArchiveName;
  // Copied before any result is written, so it holds the record as the caller passed it.
  archive->callbacks = *record;
  try {
    archive->stream = std::make_unique<TFileStream>(archive->name, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    record->OpenResult = kAceCannotOpen;
    return nullptr;
  }
  archive->reader = std::make_unique<TAceHeaderReader>(*archive->stream);
  const AceReadResult result = archive->reader->ReadMainHeader();
  if (result != AceReadResult::kOk) {
    record->OpenResult = CodeOf(result);
    return nullptr;
  }
  record->OpenResult = 0;
  record->Flags = archive->reader->Main().Flags;
  record->VersionToExtract = archive->reader->Main().VersionToExtract;
  return archive.release();
}

// Closes the stream along with the handle; deleting a null one does nothing.
int ACECloseArchive(void* handle) {
  delete static_cast<ListedArchive*>(handle);
  return 0;
}

// Every successful call steps to the next member, whether or not ACEProcessFile is called in
// between. The caller's record is written only when a member was read.
int ACEReadHeader(void* handle, AceHeaderRecord* header) {
  auto* archive = static_cast<ListedArchive*>(handle);
  if (!archive || !header) return kAceReadFailed;
  AceFileHeader file;
  const AceReadResult result = archive->reader->ReadNextFile(file);
  if (result != AceReadResult::kOk) return CodeOf(result);
  *header = AceHeaderRecord{};
  CopyText(header->ArchiveName, sizeof header->ArchiveName, archive->name);
  CopyText(header->FileName, sizeof header->FileName, file.Name);
  // The full length, so a caller can tell that FileName was cut: 300 here against 259 bytes there.
  header->FileNameSize = static_cast<std::uint32_t>(file.Name.size());
  header->Flags = file.Flags;
  header->PackSize = file.PackedSize;
  header->UnpSize = file.OriginalSize;
  header->FileCRC = file.Crc32;
  header->FileTime = file.DosTime;
  header->Method = static_cast<std::uint32_t>(file.Method);
  header->Quality = static_cast<std::uint32_t>(file.Quality);
  header->FileAttr = file.Attributes;
  return 0;
}

// The handle is only tested for null, so skipping changes nothing in the archive's state.
int ACEProcessFile(void* handle, int operation, const char*) {
  if (!handle) return kAceReadFailed;
  // The reader has already stepped past the entry's data.
  return operation == 0 ? 0 : kAceMethodNotSupported;
}

int ACESetPassword(void* handle, const char* password) {
  auto* archive = static_cast<ListedArchive*>(handle);
  if (!archive) return kAceReadFailed;
  // A null password clears the stored one, as a std::string cannot be assigned from null.
  archive->password = password ? password : "";
  return 0;
}

}  // extern "C"
