// Reads a zip archive's end record and central directory from its bytes, without the
// libraries. Every length, count and offset in the archive is checked against the
// bytes that are really there: a directory that lies ends the read with a numbered
// EZipKit, never with a read outside the data or an allocation it asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/zip/zip_dir_entry.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

// A warning on the way (number and extra text); the read goes on.
using ZipWarningFn = std::function<void(int id, const std::string& extra)>;

// What the end-record search found.
struct ZipEndInfo {
  ZipEndRecord Record;
  // The archive's size as far as its end record reaches (garbage behind it left out).
  int64_t FileSize = 0;
  // Position of the end record, and of the zip64 end record when there is one (else
  // the same); the central directory ends where the latter begins.
  int64_t RecordPosition = 0;
  int64_t DirectoryEnd = 0;
  std::string Comment;     // raw bytes as stored
  bool FirstDiskOfSet = false;  // begins with the spanning marker
};

// Looks for the end record. `label_disk` is the disk number a volume label gave
// (0 when none). Returns true when found. When it is not found, raises EZipKit
// (11036, 11037, 11038 or 11045) when show_errors is set, else returns false. A
// zip64 locator whose record cannot be read, or an end record that defers to zip64
// values without a zip64 record, raises 11011 either way.
bool ReadZipEndRecord(TStream& in, ZipEndInfo& info, bool show_errors,
                      const ZipWarningFn& warn, int label_disk = 0);

// Gives the stream of another volume of a spanned set (its number from 0), or
// nullptr when that volume cannot be had.
using ZipVolumeFn = std::function<std::unique_ptr<TStream>(uint32_t volume)>;

struct ZipDirectoryOptions {
  CodePageOpts CodePage = cpAuto;
  bool UseDirOnlyEntries = false;
  ZipVolumeFn OpenVolume;  // may be empty: a spanned set then reads only this volume
  // False: the entries reach the caller through on_new_entry alone and the
  // directory keeps none (a caller that makes its own records of them).
  bool KeepEntries = true;
  // Told, before the entries, how many the directory says it holds (bounded by the
  // bytes there), so that a caller can make room for them at once.
  std::function<void(size_t count)> OnCount;
  // A damaged directory header (its signature wrong, or lengths that lead nowhere)
  // is passed over to the next header signature and counted in DamagedHeaders,
  // instead of ending the read: for a reader, whose other entries are still whole.
  // A rewrite, which would drop the entry, leaves this off.
  bool PassDamagedHeaders = false;
};

struct ZipDirectory {
  std::vector<ZipDirEntry> Entries;
  ZipEndInfo End;
  std::string Comment;               // converted archive comment
  int64_t CentralDirPosition = 0;    // where the directory really starts
  int64_t SfxOffset = 0;             // bytes in front of the zip data
  int DirOnlyCount = 0;              // folder entries left out
  int MemberCount = 0;               // entries kept (or handed on), folder entries aside
  // The entries' sizes summed (bounded, never overflowing), folder entries too.
  int64_t TotalSize = 0;
  // Where every entry lies was checked (inside the zip data, none over another):
  // the archive is not spanned.
  bool PlacementChecked = false;
  bool StructureWarning = false;     // the stored directory offset was wrong
  int DamagedHeaders = 0;            // directory headers passed over as damaged
  bool Spanned = false;
  uint32_t LastDisk = 0;
};

// Called for each entry kept, with its 1-based position.
using ZipNewEntryFn = std::function<void(int seq_no, const ZipDirEntry& entry)>;

// Reads the whole directory of the archive in `in`. Raises EZipKit on a directory
// that cannot be read or does not hang together.
void ReadZipDirectory(TStream& in, const ZipDirectoryOptions& options,
                      ZipDirectory& out, const ZipWarningFn& warn,
                      const ZipNewEntryFn& on_new_entry = {});

// A stored name or comment as text: names with the UTF-8 flag or that are valid
// UTF-8 stay; others are read in the DOS code page when the host and `code_page`
// call for it (FAT, HPFS, NTFS of version 5.0, or cpOEM; cpAuto also for any other
// host), else kept as stored.
std::string ZipStoredTextToString(const std::string& bytes, uint8_t host_system,
                                  uint8_t made_by_version, bool utf8_flag,
                                  CodePageOpts code_page);

}  // namespace quarno
