// Renaming entries inside a zip archive without the libraries (TZipKit::Rename lives
// in zip_rename.cpp): the rename records and how they match a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarno {

// One rename: the old name (or folder, ending in "\"), the new one, and a DOS date
// and time for the renamed entries (0 keeps each entry's own).
struct ZipRenameRec {
  std::string Source;
  std::string Dest;
  uint32_t DateTime = 0;
};

// Result of TZipKit::Rename when a record is refused.
inline constexpr int kZipRenameRefused = -10;

// Makes the records ready for matching: "/" becomes "\"; a folder's new text is cut
// to its folder part with a trailing "\" (empty when it names no folder). False when
// a file would be renamed to a bare folder name.
bool PrepareZipRenames(std::vector<ZipRenameRec>& records);

// Applies the records, in order, to one entry name ("\" between folders): a file
// record matches the whole name, a folder record a leading folder path (both without
// regard to case); each works on the result of the one before. `date` takes the date
// of every record that matched and has one. True when the name changed.
bool ApplyZipRenames(const std::vector<ZipRenameRec>& records, std::string& name,
                     uint32_t& date);

}  // namespace quarno
