/*
 * Holds one block-compressed archive open, extracts its members and adds files to it. ExtractFile
 * follows a directory header to its first block, and ExpandMember walks the blocks from there into
 * a file that takes the target name only at the end. AddFiles never edits the archive in place: it
 * copies the old blocks to a temp file, appends new ones through CompressFile, stores a fresh
 * directory, renames the result over the old archive and reopens it. Damage in one member is
 * reported and returned as false, while a cancel by the user is thrown and ends the whole run.
 */
#include "formats/blocksort/archive_manager.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/blocksort/block_format.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/read_while_changing.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {
namespace {

// Old archive bytes are copied into the new one in pieces of this size.
constexpr int64_t kCopyChunk = 262144;

// Goes straight to a message box; unlike ReportError it does not look at OnError.
void ShowError(const std::string& caption, const std::string& text) {
  MessageBox(caption, text, MB_OK | MB_ICONERROR);
}

// Reads until `buffer` is full or the source ends.
uint32_t ReadBlock(TStream& source, uint8_t* buffer, uint32_t size) {
  uint32_t got = 0;
  // A stream may deliver less than asked for, so one Read is not enough. Only a file's last block
  // may be short, because ExpandMember rejects a short one anywhere else.
  while (got < size) {
    const int64_t n = source.Read(buffer + got, size - got);
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  return got;
}

}  // namespace

// One compressor and one expander serve the manager for its whole life and are reused for every
// block.
TArchiveManager::TArchiveManager()
    : compressor_(std::make_unique<TCompressor>()), expander_(std::make_unique<TExpander>()) {}

TArchiveManager::~TArchiveManager() = default;

void TArchiveManager::AddLog(const std::string& text) {
  if (OnAddLog) OnAddLog(this, "ArchiveMan: " + text);
}

// Empty text is not logged but still reaches OnStatus, so a caller can use it to clear a status
// line.
void TArchiveManager::Status(const std::string& text) {
  if (!text.empty()) AddLog(text);
  if (OnStatus) OnStatus(this, text);
}

void TArchiveManager::Progress(int percent) {
  if (OnProgress) OnProgress(this, percent);
}

void TArchiveManager::CentralDirChanged() {
  if (OnCentralDirChange) OnCentralDirChange(this);
}

// Completes the name first: "data" becomes "data." and then "data.rs", "data." becomes "data.rs",
// and "data.zip" stays. Only the file part is searched for a dot, so one in a folder name does not
// count.
void TArchiveManager::OpenArchive(const std::string& name, bool ask_to_create) {
  std::string full = ExpandFileName(name);
  if (ExtractFileName(full).find('.') == std::string::npos) full += ".";
  if (!full.empty() && full.back() == '.') full += "rs";
  // The old archive is closed before the new one is tried. If opening fails or the user declines
  // to create it, no archive is open afterwards.
  if (archive_) CloseArchive();
  // What extractions from another archive wrote is no concern of this one's.
  extracted_ = TExtractionRun();

  std::unique_ptr<TBlockArchiveFile> archive;
  if (!FileExists(full)) {
    // With ask_to_create false a missing archive is created without a question. With it true,
    // every answer but Yes cancels.
    if (ask_to_create &&
        MessageBox("Create new archive?",
                   "The archive file " + full + " does not exist. Do you want to create a new file?",
                   MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
      throw EUserCancel("Create new archive cancelled");
    archive = TBlockArchiveFile::Create(full);
  } else {
    archive = TBlockArchiveFile::Open(full);
  }
  // The members change only after Create or Open has succeeded, so the names never describe an
  // archive that failed to open.
  archive_ = std::move(archive);
  archive_name_ = full;
  archive_folder_ = ExtractFilePath(full);
  archive_file_name_ = ExtractFileName(full);
  CentralDirChanged();
  AddLog("Archive Opened - " + full);
  AddLog("CentralDir Loaded");
}

// Does nothing when no archive is open. The log line is written before the names are cleared
// because it uses one of them.
void TArchiveManager::CloseArchive() {
  if (!archive_) return;
  archive_.reset();
  AddLog("Archive Closed - " + archive_name_);
  archive_name_.clear();
  archive_folder_.clear();
  archive_file_name_.clear();
}

// ---- extracting -------------------------------------------------------------

bool TArchiveManager::ExtractFiles(const std::vector<TCentralFileHeader*>& list, int& count,
                                   int64_t& total_bytes) {
  // Both totals count sound members only. A file the user chose to keep is not counted, yet does
  // not turn the result false. EUserCancel is not caught here, so it stops the list with the
  // totals showing what was done until then.
  count = 0;
  total_bytes = 0;
  bool all_sound = true;
  for (TCentralFileHeader* header : list) {
    try {
      if (ExtractFile(*header)) {
        ++count;
        total_bytes += header->UncompressedSize;
      } else {
        all_sound = false;
      }
    } catch (const EFileNotExtracted&) {
      // The user kept the existing file.
    }
  }
  return all_sound;
}

// Returns true only when every block passed its check. Damage and unsafe names are reported and
// return false; refusing to overwrite throws EFileNotExtracted, and cancelling throws EUserCancel.
bool TArchiveManager::ExtractFile(TCentralFileHeader& header) {
  if (!archive_) throw EInOutError("No archive is open.");
  const std::string name = header.Name();
  std::string target;
  try {
    // An empty name part is refused whether or not folders are used.
    if (name.empty()) throw EUnsafePath("The member '" + header.FileName + "' names no file.");
    // Without folders the member is written under the name part the listing
    // shows (after the last '\', '/' or ':').
    target = UsePaths ? SafeExtractPath(DestFolder, header.FileName)
                      : SafeExtractName(DestFolder, name);
  } catch (const EUnsafePath& e) {
    AddLog(e.Message());
    ReportError(e.Message());
    return false;
  }

  // No member lands on the file an earlier member of this archive wrote. A file
  // added again is kept as a later member of the same name: that later copy is
  // the newer one and takes the earlier one's place.
  if (const std::string own = extracted_.OwnFileAt(target);
      !own.empty() && own != header.FileName) {
    // With UsePaths off, "a\x.txt" and "b\x.txt" both lead to x.txt, and the second is refused
    // here instead of silently replacing the first.
    const std::string text = "Cannot extract '" + name + "' from " + ShownArchive() +
                             ": it would replace " + target + ", extracted from " + own +
                             " by this job";
    AddLog(text);
    ReportError(text);
    return false;
  }
  // Kept until Place, which is told whether a file already stood at the target and the user agreed
  // to replace it.
  const bool taken = FileExists(target);
  if (taken) {
    switch (MessageBox("Warning", "The file " + target + " exists. Do you want to overwrite the file?",
                       MB_YESNOCANCEL | MB_ICONWARNING)) {
      case IDYES:
        // Asks for the archive attribute alone, which drops marks such as read-only. A failure
        // here is thrown to the caller, since this step lies outside the blocks that return false.
        if (FileSetAttr(target, faArchive) != 0)
          throw EInOutError("Cannot clear dest file attributes");
        break;
      case IDNO:
        throw EFileNotExtracted("Destination file exists. File not extracted.");
      default:
        throw EUserCancel("Extract operation cancelled");
    }
  }

  Status("Extracting " + target);
  AddLog("Total number of blocks - " + IntToStr(header.Blocks));
  const std::string cannot = "Cannot extract '" + name + "' from " + ShownArchive() + ": ";
  // Blocks are counted from 1 for this variable, which leaves 0 free to mean that none was
  // damaged.
  uint32_t bad_block = 0;
  try {
    // Folders are made only after the path was accepted and any overwrite agreed to, so a refused
    // member leaves no empty folders.
    if (UsePaths) ForceDirectories(ExtractFileDir(target));
    // Written beside its name under one of ours, which it takes only when whole:
    // an incomplete file is worth nothing and never stands under the name.
    TExtractedFile file(&extracted_);
    if (!file.Create(target))
      throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
    THandleStream out(file.Descriptor());
    ExpandMember(header, out, bad_block);
    // A block whose check value is wrong still gives its bytes (the member is
    // reported as failed); a stream that broke off never does.
    if (!file.Place(taken))
      throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
    // Recorded only after Place succeeded, so a member that failed does not claim the target
    // against later ones.
    extracted_.Remember(target, header.FileName);
  } catch (const EFileStreamError& e) {
    // This message is used as it is, while the handlers below put the member and archive names in
    // front of theirs. All four return false, which lets ExtractFiles go on to the next member.
    AddLog(e.Message());
    ReportError(e.Message());
    return false;
  } catch (const EBlockCorrupt& e) {
    const std::string text = cannot + e.Message();
    AddLog(text);
    ReportError(text);
    return false;
  } catch (const ESignatureWrong& e) {
    const std::string text = cannot + e.Message();
    AddLog(text);
    ReportError(text);
    return false;
  } catch (const EReadError& e) {
    const std::string text = cannot + e.Message();
    AddLog(text);
    ReportError(text);
    return false;
  }
  // Set after the last write, which would otherwise move the file's time. A member with a damaged
  // block gets its date and attributes too.
  FileSetDate(target, static_cast<int32_t>(header.DateTime));
  FileSetAttr(target, static_cast<int>(header.Attributes));
  if (bad_block == 0) return true;
  // The whole member is written as it expanded; the damage is told by the member,
  // the archive and the block, and the member counts as failed.
  ReportError("'" + name + "' in " + ShownArchive() + " fails its CRC check (block " +
              IntToStr(bad_block) + " of " + IntToStr(header.Blocks) +
              " is damaged); it is written as read.");
  return false;
}

void TArchiveManager::ReportError(const std::string& text) {
  if (OnError)
    OnError(this, text);
  else
    ShowError("Error", text);
}

// A caller can set ShownArchiveName to have messages show another name than that of the file
// actually opened.
std::string TArchiveManager::ShownArchive() const {
  return ShownArchiveName.empty() ? archive_file_name_ : ShownArchiveName;
}

// Trusts no size or offset from the archive before checking it. Structural damage throws; a failed
// block check only records the first such block in bad_block and carries on.
void TArchiveManager::ExpandMember(TCentralFileHeader& header, TStream& target,
                                   uint32_t& bad_block) {
  TStream& in = archive_->Stream();
  const int64_t data_end = archive_->DataEnd();
  // Rounds up: one byte more than a full block needs two blocks, and an empty member needs none.
  // The sum is done in 64 bits so that a size near the 32-bit limit cannot wrap.
  const uint64_t expected_blocks = (uint64_t{header.UncompressedSize} + kBlockSize - 1) / kBlockSize;
  if (header.Blocks != expected_blocks)
    throw EBlockCorrupt("Its block count does not match its size.");
  int64_t pos = header.FirstBlockOffset;
  // An offset inside the leading signature cannot be a block. An offset equal to data_end passes,
  // because an empty member has no blocks to read; for others the loop's own check catches it.
  if (pos < static_cast<int64_t>(kSignatureTag.size()) || pos > data_end)
    throw EBlockCorrupt("Its blocks lie outside the archive's data.");

  uint64_t remaining = header.UncompressedSize;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> block;
  for (uint32_t i = 1; i <= header.Blocks; ++i) {
    // The block header must fit before the data end, or the read would run on into the central
    // directory.
    if (pos + static_cast<int64_t>(kDataBlockHeaderSize) > data_end)
      throw EBlockCorrupt("Its blocks lie outside the archive's data.");
    uint8_t raw_header[kDataBlockHeaderSize];
    in.Seek(pos, soFromBeginning);
    in.ReadBuffer(raw_header, kDataBlockHeaderSize);
    TDataBlockHeader block_header;
    if (!block_header.Load(raw_header))
      throw ESignatureWrong("Wrong Signature. Archive could be corrupted.");
    const int64_t length = block_header.CompressedLength;
    // Checked before the buffer is resized, so a damaged length can neither demand a huge
    // allocation nor reach past the block data.
    if (length > kMaxCompressedBlock ||
        pos + static_cast<int64_t>(kDataBlockHeaderSize) + length > data_end)
      throw EBlockCorrupt("Its blocks lie outside the archive's data.");
    stream.resize(static_cast<size_t>(length));
    in.ReadBuffer(stream.data(), length);
    const bool block_crc_ok = expander_->ExpandBlock(block_header, stream.data(), block);
    // Every block but the last must expand to exactly kBlockSize, and the last to what is left.
    // This keeps the subtraction below from wrapping and brings remaining to 0 at the end.
    const uint64_t expected = remaining < kBlockSize ? remaining : kBlockSize;
    if (block.size() != expected) throw EBlockCorrupt("A block's length does not match its size.");
    target.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
    remaining -= block.size();
    pos += static_cast<int64_t>(kDataBlockHeaderSize) + length;
    if (block_crc_ok) {
      AddLog("Block " + IntToStr(i - 1) + " Expand and CRC32 Check OK.");
    } else {
      // Only the first damaged block is kept for the report. The log counts from 0 and this from
      // 1, so "Block 0" in the log is block 1 in the message.
      if (bad_block == 0) bad_block = i;
      AddLog("Block " + IntToStr(i - 1) + " Expand Error.");
    }
    // Multiplied in 64 bits because i * 100 would overflow 32 bits from block 42949673 on. Block 1
    // of 4 reports 25. With no blocks the loop is not entered, so there is no division by zero.
    Progress(static_cast<int>(uint64_t{i} * 100 / header.Blocks));
  }
}

// ---- adding -------------------------------------------------------------------

bool TArchiveManager::CompressFile(const std::string& shown_name, const std::string& path,
                                   TCentralFileHeader& header, TStream& out, bool& changed) {
  // False means the file was skipped before anything was written to out, so the caller can go on
  // with the next one. Exceeding a limit once blocks are being written throws instead, and
  // AddFiles then abandons the whole new archive.
  changed = false;
  std::unique_ptr<TFileStream> source;
  try {
    source = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
  } catch (const EFOpenError&) {
    ShowError(" Error", "Cannot open file: '" + shown_name + "'.\rIt will not be added.");
    return false;
  }
  // Taken right after opening, before the size is read, so that changes made during the whole read
  // can be noticed at the end.
  const OpenFileStamp at_open = StampOpenFile(source->Handle());
  const int64_t size = source->Size();
  CurrentFileSize = size;
  // Turns away files that are too large before any work is done. The loop tests again, because a
  // file may grow while it is read.
  if (size > kMaxArchiveOffset) {
    ShowError(" Error", "Cannot add file: '" + shown_name +
                            "'. It is larger than the 2 GB the archive format can hold.");
    return false;
  }
  const int32_t age = FileAge(path);
  // A failed lookup gives -1, which would turn into 4294967295 when cast; 0 is stored instead. The
  // attributes are treated the same way.
  header.DateTime = age == -1 ? 0 : static_cast<uint32_t>(age);
  const int attributes = FileGetAttr(path);
  header.Attributes = attributes < 0 ? 0 : static_cast<uint32_t>(attributes);

  const int64_t blocks = (size + kBlockSize - 1) / kBlockSize;
  AddLog("File size = " + IntToStr(size) + " bytes  (Num blocks=" + IntToStr(blocks) + ")");
  // Only the first offset is stored. The blocks must follow one another without gaps, since
  // ExpandMember finds each one from the length of the one before.
  header.FirstBlockOffset = static_cast<uint32_t>(out.Position());

  std::vector<uint8_t> raw(kBlockSize);
  std::vector<uint8_t> record;
  // Runs until the source gives no more bytes, not until the size seen earlier. An empty file
  // writes no block and keeps Blocks at 0, which is what ExpandMember expects for size 0.
  for (uint32_t number = 0;; ++number) {
    const uint32_t n = ReadBlock(*source, raw.data(), kBlockSize);
    if (n == 0) break;
    // Tested as a 64-bit sum before the header field grows, so the field never passes the limit.
    if (int64_t{header.UncompressedSize} + n > kMaxArchiveOffset)
      throw EFormatLimit("Cannot add file: '" + shown_name +
                         "'. It is larger than the 2 GB the archive format can hold.");
    // The buffer is reused, so the last block's bytes must go first. The record has to hold the
    // block header as well as the data, because ExpandMember reads a header in front of each
    // block.
    record.clear();
    const uint32_t compressed = compressor_->CompressBlock(raw.data(), n, record);
    out.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
    // Later offsets are stored in 32 bits, so the position is checked after every block and not
    // just once per file.
    if (out.Position() > kMaxArchiveOffset)
      throw EFormatLimit("The archive would grow past the 2 GB the format can address.");
    ++header.Blocks;
    header.PackedSize += compressed;
    header.UncompressedSize += n;
    AddLog("Block " + IntToStr(number) + " OK, (Raw size=" + IntToStr(n) +
           " Compressed= " + IntToStr(compressed) + ")");
  }
  // The header holds what was read, sizes and CRCs alike.
  changed = int64_t{header.UncompressedSize} != size ||
            ChangedWhileRead(source->Handle(), at_open, header.UncompressedSize);
  // The change is reported, but the result stays true because the blocks and the header agree with
  // each other.
  if (changed) ReportError(ChangedWhileAddedText("'" + shown_name + "'") + ".");
  return true;
}

// With "/home/u" as base, "/home/u/docs/a.txt" is stored as "docs\a.txt", or as "a.txt" when
// UsePaths is off. A path outside the base, or one with no base set, is stored whole with
// backslashes, whatever UsePaths says.
std::string TArchiveManager::StoredName(const std::string& path) const {
  if (!StoredNamesBase.empty()) {
    // The trailing delimiter keeps "/home/u2/a.txt" from being taken as lying under "/home/u".
    const std::string base = IncludeTrailingPathDelimiter(ExpandFileName(StoredNamesBase));
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0) {
      return SlashesToBackslashes(UsePaths ? path.substr(base.size()) : ExtractFileName(path));
    }
  }
  return SlashesToBackslashes(path);
}

// Returns the number of files added whole. Folders, unreadable files and duplicates the user
// declined are skipped without stopping the rest. An empty list returns 0 even when no archive is
// open.
int TArchiveManager::AddFiles(const TStrings& names, const std::string& folder) {
  if (names.Count() == 0) return 0;
  if (!archive_) throw EInOutError("No archive is open.");
  const std::string base = folder.empty() ? archive_folder_ : folder;
  // Only the bytes before this point are copied, so the old directory stays behind and new blocks
  // start where it stood.
  const int64_t data_end = archive_->DataEnd();

  // Start from a copy of the directory: the open one stays as it is until the
  // new archive has replaced the old.
  TCentralDir dir;
  for (const auto& h : archive_->CentralDir().Headers)
    dir.Headers.push_back(std::make_unique<TCentralFileHeader>(*h));

  // Named as every copy a rewrite makes, so the next run removes it when this
  // one is killed half-way.
  std::string temp;
  const int temp_fd = CreateTempBeside(archive_name_, temp);
  if (temp_fd < 0)
    throw EInOutError("Cannot create a temp file in \"" + archive_folder_ + "\". " +
                      std::strerror(errno));
  ::close(temp_fd);
  int added = 0;
  try {
    {
      // The inner scope closes this stream before the permissions are set and the file is renamed.
      TFileStream out(temp, fmCreate);
      out.WriteBuffer(kSignatureTag.data(), 4);
      TStream& in = archive_->Stream();
      // The four signature bytes were just written, so copying starts after them. Each old byte
      // keeps its position, and the block offsets in the copied headers stay valid.
      in.Seek(4, soFromBeginning);
      // With 300000 bytes left, the first pass copies 262144 and the second 37856; left then falls
      // below zero and the loop ends. An archive that holds only the signature copies nothing.
      for (int64_t left = data_end - 4; left > 0; left -= kCopyChunk)
        out.CopyFrom(in, left < kCopyChunk ? left : kCopyChunk);

      for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        AddLog("Adding file - " + name);
        // An absolute name is used as it is; a relative one is taken from the given folder, or
        // from the archive's folder if none was given.
        const std::string path =
            ExpandFileName(!name.empty() && name[0] == PathDelim ? name : JoinPath(base, name));
        if (DirectoryExists(path)) {
          ShowError("Error", "Could not add: '" + name + "'. Adding of folders is not supported.");
          continue;
        }
        auto header = std::make_unique<TCentralFileHeader>();
        header->FileName = StoredName(path);
        // Names on this system differ by case: "x.h" and "X.h" are two files.
        const std::string member_name = header->MemberName();
        // The search also covers files added earlier in this same call, since dir grows as the
        // loop runs. Answering Yes keeps both entries, the new one after the old.
        bool exists = false;
        for (const auto& h : dir.Headers)
          if (h->MemberName() == member_name) exists = true;
        if (exists && MessageBox("Confirmation",
                                 "A file of name '" + member_name +
                                     "' already exists in the archive. Do you still want to "
                                     "add the file?",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
          continue;
        bool changed = false;
        // The header joins the directory only after its blocks are written, so a skipped file
        // leaves no entry behind.
        if (!CompressFile(name, path, *header, out, changed)) continue;
        dir.Headers.push_back(std::move(header));
        // A file that changed while it was read is stored as read, named, and not
        // counted among the files added whole.
        if (!changed) ++added;
      }
      dir.Store(out);
      // The data must be on disk before the rename, or a crash could leave the archive's name on
      // an incomplete file.
      if (::fsync(out.Handle()) != 0)
        throw EWriteError("Cannot write " + temp + ": " + std::strerror(errno));
    }
    struct stat st;
    // The temp file has its own permissions, so those of the old archive are carried over. The
    // mask drops the file type: mode 0100644 gives 0644.
    if (::stat(archive_name_.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    // The old file is let go before it is replaced. From here until the reopening archive_ is
    // null, which is how the handler below knows that it must open the archive again.
    archive_.reset();
    // The links are followed because a rename onto a link would replace the link and leave the
    // real archive as it was.
    if (std::rename(temp.c_str(), FileBehindLinks(archive_name_).c_str()) != 0)
      throw EInOutError("Cannot replace " + archive_name_ + ": " + std::strerror(errno));
  } catch (...) {
    DeleteFile(temp);
    // After a failure the old archive is open again under its old name. If the error came before
    // the reset, archive_ is still set and was never changed.
    if (!archive_) archive_ = TBlockArchiveFile::Open(archive_name_);
    throw;
  }
  // Reopening reads the directory from the new file. Header pointers taken from the old archive
  // object must no longer be used, and the notice that follows tells listeners to fetch them
  // again.
  archive_ = TBlockArchiveFile::Open(archive_name_);
  CentralDirChanged();
  return added;
}

}  // namespace quarno
