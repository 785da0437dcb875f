// What the engine's own directory readers (game packages, ARC, ZOO) share: one
// entry as a reader finds it, reading little-endian numbers from an untrusted
// file, and turning an entry into a member record of the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_records.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

class TArkDir;

// One directory entry as a reader found it. Offsets and sizes are checked
// against the file before an entry is kept.
struct ReaderEntry {
  std::string stored_name;     // as stored, '/' already turned into '\'
  int64_t position = 0;        // the member's data (or header) in the file
  int64_t size = 0;            // unpacked
  int64_t packed_size = 0;
  uint16_t dos_date = 0;       // 0 with 0 time: no date stored
  uint16_t dos_time = 0;
  std::string crc;             // hexadecimal digits, "" for none
};

// A reader's result for one file: the entries it could trust, and what it
// found wrong (each problem is one message; the entries before and after a
// damaged one are still listed where the format allows).
struct ReaderListing {
  std::vector<ReaderEntry> entries;
  std::vector<std::string> problems;
  bool Damaged() const { return !problems.empty(); }
};

// Reads exactly count bytes at offset; false (and nothing read) when the file
// is shorter.
bool ReadAt(TStream& file, int64_t file_size, int64_t offset, void* buffer, int64_t count);

// A name field: the bytes up to the first NUL (or the field's end), '/' turned
// into '\'.
std::string NameFromField(const uint8_t* field, size_t width);

// A CRC-16 as four upper-case hexadecimal digits.
std::string Crc16Text(uint16_t crc);

// The DOS date and time as the class library's date-time; 0 when they do not
// form a valid date.
TDateTime DosToDateTime(uint16_t dos_date, uint16_t dos_time);

// Appends the member record of a reader's entry to the engine's member list,
// by the shared filling rules (member_filling.hpp), with the ratio computed
// from the sizes; the caller sets what its format says otherwise on the
// returned record.
ContentType& AppendReaderMember(TArkDir& engine, const ReaderEntry& entry,
                                const std::string& archive_name);

// Starts the member list afresh for a list operation over the engine's range.
void StartListing(TArkDir& engine);
// Ends a list operation: the member count is the list's length.
void EndListing(TArkDir& engine);

// Whether the member is selected and belongs to the archive.
bool SelectedIn(const ContentType& member, const std::string& archive_name);

// Whether any member of the archive is selected.
bool HasSelectedIn(const TArkDir& engine, const std::string& archive_name);

// The list operation of a reader: each archive in the engine's range is opened
// and read by `read`; its problems are reported as "<file>: <problem>", and its
// entries become members, on which `adjust` (when given) sets what the format
// says otherwise. False when an archive could not be opened or read, or was
// found damaged.
using ReadListingFn = std::function<ReaderListing(TStream& file, const std::string& archive)>;
using AdjustMemberFn = std::function<void(ContentType& member)>;
bool ListWithReader(TArkDir& engine, const ReadListingFn& read, const AdjustMemberFn& adjust = {});

// The extract operation of a reader: each archive in the engine's range that
// has selected members is opened (a failure is reported) and every selected
// member is handed to `extract` with the open file. False when an archive could
// not be opened or `extract` returned false for a member.
using ExtractMemberFn = std::function<bool(TStream& file, int64_t file_size,
                                           const std::string& archive, const ContentType& member)>;
bool ExtractSelectedMembers(TArkDir& engine, const ExtractMemberFn& extract);

// Creates `target` and lets `write` fill it. A file that fails half-way is
// deleted, not left behind as if it were whole; the error is passed on.
void WriteExtractedFile(const std::string& target, const std::function<void(TStream& out)>& write);

// Where a member goes on extraction: the engine's one sanitiser decides the
// path under ExtractTo (with or without folders), the folders are made, and an
// existing file is replaced only when the overwrite question allows it. Empty
// when the member is to be skipped; a refused name is reported and sets
// `failed`.
std::string PrepareExtractTarget(TArkDir& engine, const ContentType& member, bool& failed);

}  // namespace quarno
