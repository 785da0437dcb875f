// What the engine's own directory readers (game packages, ARC, ZOO) share: one
// entry as a reader finds it, reading little-endian numbers from an untrusted
// file, and turning an entry into a member record of the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_records.hpp"
#include "formats/packages/directory_listing.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

class TArkDir;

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

// Lets `write` fill the member's file, which takes the name `target` only once
// whole (see extracted_file.hpp): a file that fails half-way, or a run killed
// meanwhile, leaves nothing under the name; the error is passed on. The file is
// one of the job's own from then on.
void WriteExtractedFile(TArkDir& engine, const std::string& target, const ContentType& member,
                        const std::function<void(TStream& out)>& write);

// Where a member goes on extraction: the engine's one sanitiser decides the
// path under ExtractTo (with or without folders), the folders are made, and an
// existing file is replaced only when the overwrite question allows it, never
// when another member of the job wrote it. Empty when the member is to be
// skipped; a refused name is reported and sets `failed`.
std::string PrepareExtractTarget(TArkDir& engine, const ContentType& member, bool& failed);

}  // namespace quarno
