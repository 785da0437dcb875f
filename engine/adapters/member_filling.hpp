// The rules every adapter follows when it turns a back-end's entry into a member
// record of the engine: name and folder from the stored name, icon and type name from
// the engine's cache, the ratio, the CRC text, the source archive and the folder
// list; the common-folder rule for files being added; and the progress counter that
// all adapters share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/packed_names.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

// What a back-end knows of one entry.
struct MemberFacts {
  std::string StoredName;  // '/' or '\' separated
  std::int64_t Size = 0;
  std::int64_t PackedSize = 0;
  TDateTime DateTime = 0;
  std::string CRC;
  bool Encrypted = false;
};

// The stored name with '/' turned into '\'.
std::string MemberStoredName(const std::string& stored_name);
// The file-name part of a stored name (empty for a folder entry).
std::string MemberFileName(const std::string& stored_name);
// The folder part with its trailing '\' (empty at the root).
std::string MemberFolder(const std::string& stored_name);

// Per cent saved, rounded to nearest with halves to even; 0 for an empty member.
int ZipRatio(std::int64_t packed, std::int64_t size);
// 100 - packed * 100 / size in whole numbers; 0 when either size is 0 (an empty
// member would divide by zero).
int LibraryRatio(std::int64_t packed, std::int64_t size);
// Eight upper-case hexadecimal digits.
std::string CrcText8(std::uint32_t crc);

// The member record by the shared rules (ratio left 0 for the caller's rule); the
// member's folder joins the engine's folder list.
ContentType FillMember(TArkDir& engine, const MemberFacts& facts, const std::string& archive);
// The same into a record in place, with the stored name given apart (facts.StoredName
// is not read): a listing of many members then copies no name twice.
void FillMemberInto(TArkDir& engine, std::string_view stored, const MemberFacts& facts,
                    const std::string& archive, ContentType& member);
// Adds a folder to the engine's folder list when it is not empty and not there yet.
void AddToFolderList(TArkDir& engine, const std::string& folder);

// The longest common leading run of the files' folders, cut after its last
// separator ("" when they share none). Case-sensitive, character by character.
std::string CommonFolder(const TStrings& files, char separator = '/');
// The file's path below the common folder (the whole path when the folder is empty).
std::string RelativeToFolder(const std::string& file, const std::string& folder);
// The folder the stored names of an add start below: the add's base folder when
// it is set and holds every file (a conversion's temp folder, the folder the
// user picked), else the folder the files share.
std::string AddNamesBase(const AddOptionsType& options, const TStrings& files);
std::string AddNamesBase(const AddOptionsType& options, const PackedNames& files);

// The byte total every adapter's progress adds to, and the total it heads for
// where the back-end tells it (reset with the count).
void ResetProgressCounter();
void SetProgressGoal(std::int64_t bytes);
std::int64_t AddToProgressCounter(std::int64_t bytes);
std::int64_t ProgressCounter();

}  // namespace quarno
