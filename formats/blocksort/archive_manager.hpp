// Opens, creates, adds to and extracts from block-sorting archives. Work is
// synchronous; questions go to the user through the message-box seam.
//
// Adding writes the whole new archive to a temp file beside the old one and
// renames it over the old one only once it is complete: on any failure the
// original stays as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/blocksort/block_archive_file.hpp"
#include "formats/blocksort/block_codec.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TArchiveManager {
 public:
  TArchiveManager();
  ~TArchiveManager();
  TArchiveManager(const TArchiveManager&) = delete;
  TArchiveManager& operator=(const TArchiveManager&) = delete;

  // Opens `name` (a name part without "." gets ".rs", one ending in "." gets
  // "rs"), creating it when it does not exist, after asking when
  // `ask_to_create` (EUserCancel "Create new archive cancelled" unless the
  // answer is Yes). Another open archive is closed first.
  void OpenArchive(const std::string& name, bool ask_to_create);
  void CloseArchive();
  bool IsOpen() const { return archive_ != nullptr; }

  // Extracts the listed members (headers of this archive's directory). count
  // and total_bytes cover the members extracted sound; returns false when any
  // listed member failed (damaged, CRC mismatch, unsafe name, not written).
  // EUserCancel when the user cancels an overwrite question.
  bool ExtractFiles(const std::vector<TCentralFileHeader*>& list, int& count,
                    int64_t& total_bytes);
  // Adds the named files; relative names are taken from `folder` when given,
  // else from the archive's folder. Returns how many were added.
  int AddFiles(const TStrings& names, const std::string& folder = {});

  // The open archive's directory (nullptr when none is open).
  TCentralDir* CentralDir() { return archive_ ? &archive_->CentralDir() : nullptr; }
  const std::string& ArchiveName() const { return archive_name_; }
  const std::string& ArchiveFolder() const { return archive_folder_; }
  const std::string& ArchiveFileName() const { return archive_file_name_; }

  // Kept for callers that set it: new archive contents are written beside
  // the archive, so the rename that replaces it never crosses a file system.
  std::string TempFolder = "/";
  std::string DestFolder;
  // Extract members into their stored folders (under DestFolder); when adding
  // below StoredNamesBase, keep the folders under it in the stored names.
  bool UsePaths = false;
  // When set, a file added from below this folder is stored by its path
  // relative to it ('\' separated; its name alone without UsePaths) instead
  // of the whole path it was named by, so a private work folder never shows
  // in the archive and members in different folders stay apart.
  std::string StoredNamesBase;
  // The archive as messages name it: the name the user gave (the archive's file
  // name when empty).
  std::string ShownArchiveName;
  // Size of the file being added.
  int64_t CurrentFileSize = 0;

  std::function<void(TArchiveManager* Sender)> OnCentralDirChange;
  std::function<void(TArchiveManager* Sender, int Percent)> OnProgress;
  std::function<void(TArchiveManager* Sender, const std::string& Text)> OnStatus;
  std::function<void(TArchiveManager* Sender, const std::string& Text)> OnAddLog;
  // Told why a member was not extracted whole, or why a file was not added whole;
  // without it the reason goes to a message box.
  std::function<void(TArchiveManager* Sender, const std::string& Text)> OnError;

 private:
  void AddLog(const std::string& text);
  void Status(const std::string& text);
  void Progress(int percent);
  void CentralDirChanged();

  // The string stored for a file added from `path` (see StoredNamesBase).
  std::string StoredName(const std::string& path) const;
  // True when the member was extracted and its CRCs matched.
  bool ExtractFile(TCentralFileHeader& header);
  // Writes the member's blocks to `target`; `bad_block` is set to the first block
  // (counted from 1) whose bytes fail their CRC, 0 when none does.
  void ExpandMember(TCentralFileHeader& header, TStream& target, uint32_t& bad_block);
  // What extraction messages call the archive.
  std::string ShownArchive() const;
  // Tells why a member was not extracted or a file not added whole (OnError, else a
  // message box).
  void ReportError(const std::string& text);
  // Compresses one source into `out`; false when it could not be opened. `changed`
  // tells a file that changed while it was read: it is stored as read and named.
  bool CompressFile(const std::string& shown_name, const std::string& path,
                    TCentralFileHeader& header, TStream& out, bool& changed);

  std::string archive_name_;
  std::string archive_folder_;
  std::string archive_file_name_;
  std::unique_ptr<TBlockArchiveFile> archive_;
  std::unique_ptr<TCompressor> compressor_;
  std::unique_ptr<TExpander> expander_;
  // The files this manager's extractions put in place, and the folders swept.
  TExtractionRun extracted_;
};

}  // namespace quarno
