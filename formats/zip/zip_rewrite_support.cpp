/*
 * Supplies the reading, copying and replacing steps shared by the operations that rewrite a zip
 * archive. The stream helpers turn stream errors into EZipKit with a number chosen by the caller,
 * so a failure names the part of the archive it struck. ReadRawZip loads the central directory as
 * raw bytes and refuses archives that cannot be rewritten, and ReadLocalSpan then measures each
 * local entry and leaves the stream ready for copying. ReplacementFile collects the output under a
 * temporary name until Commit or Discard, and RewriteFailure turns whatever went wrong into a
 * report and a result code.
 */
#include "formats/zip/zip_rewrite_support.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "formats/zip/zip_messages.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/temp_beside.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno::zipio {

// Returns exactly `count` bytes or raises; a shorter result is never handed out. Zero gives an
// empty string.
std::string ReadExact(TStream& in, int64_t count, int error_id) {
  if (count < 0) throw EZipKit(error_id);
  std::string bytes;
  try {
    // Read in pieces so that a lying length never asks for more memory than the
    // stream really holds.
    while (static_cast<int64_t>(bytes.size()) < count) {
      const int64_t want = std::min<int64_t>(count - static_cast<int64_t>(bytes.size()), 65536);
      const size_t old = bytes.size();
      bytes.resize(old + static_cast<size_t>(want));
      const int64_t got = in.Read(bytes.data() + old, want);
      // Trims the buffer to what arrived, because its size is also the progress counter. A short
      // read is no error and the loop asks again; only a read of nothing ends it early. For 100000
      // bytes it asks for 65536 and then 34464.
      bytes.resize(old + static_cast<size_t>(std::max<int64_t>(got, 0)));
      if (got <= 0) break;
    }
  } catch (const EStreamError&) {
    throw EZipKit(error_id);
  }
  if (static_cast<int64_t>(bytes.size()) != count) throw EZipKit(error_id);
  return bytes;
}

void WriteExact(TStream& out, const std::string& bytes, int error_id) {
  try {
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  } catch (const EStreamError& e) {
    // The stream's reason ("(No space left on device)") follows the kit's words.
    EZipKit failure(error_id);
    const size_t reason = e.Message().find(" (");
    if (reason != std::string::npos) failure.SetMessage(failure.Message() + e.Message().substr(reason));
    throw failure;
  }
}

// The EZipKit raised inside the try is not an EStreamError, so it passes the handler and reaches
// the caller unchanged.
void SeekTo(TStream& in, int64_t position, int error_id) {
  try {
    if (position < 0 || in.Seek(position, soFromBeginning) != position)
      throw EZipKit(error_id);
  } catch (const EStreamError&) {
    throw EZipKit(error_id);
  }
}

// Holds one piece of at most kCopyPiece bytes at a time, so large entries need little memory. Both
// streams move on by `count`; a failure midway leaves the output partly written.
void CopyBytes(TStream& in, TStream& out, int64_t count, int read_error, int write_error) {
  std::string piece;
  while (count > 0) {
    const int64_t n = std::min(count, kCopyPiece);
    piece = ReadExact(in, n, read_error);
    WriteExact(out, piece, write_error);
    count -= n;
  }
}

std::unique_ptr<TFileStream> OpenInput(const std::string& name) {
  try {
    return std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
  } catch (const EStreamError&) {
    throw EZipKit(ZM_InputMissing);
  }
}

// The fixed header holds the lengths of name, extra field and comment at 28, 30 and 32. The parts
// follow it in that order, so the reads must keep it, and `read` must deliver consecutive bytes.
RawCentralEntry ReadRawCentralEntry(const ZipByteSource& read) {
  RawCentralEntry e;
  e.Header = read(kCentralHeaderSize, ZM_ReadingCentralHeader);
  if (ReadLe32(e.Header.data()) != kCentralSignature) throw EZipKit(ZM_CentralSignature);
  e.Name = read(ReadLe16(e.Header.data() + 28), ZM_ReadingCentralName);
  e.Extra = read(ReadLe16(e.Header.data() + 30), ZM_ReadingCentralExtra);
  e.Comment = read(ReadLe16(e.Header.data() + 32), ZM_ReadingFileComment);
  return e;
}

// The stream must stand at the first central header. The count comes from the archive, so no
// memory is reserved from it: a count that is too high fails at the first record that does not
// read as a central header.
std::vector<RawCentralEntry> ReadRawCentralDirectory(TStream& in, uint64_t count) {
  const ZipByteSource read = [&in](int64_t n, int error_id) { return ReadExact(in, n, error_id); };
  std::vector<RawCentralEntry> entries;
  for (uint64_t i = 0; i < count; ++i) entries.push_back(ReadRawCentralEntry(read));
  return entries;
}

RawZip ReadRawZip(TStream& in) {
  RawZip zip;
  ZipDirectoryOptions options;
  options.UseDirOnlyEntries = true;
  ReadZipDirectory(in, options, zip.Directory, {});
  const ZipEndRecord& r = zip.Directory.End.Record;
  if (r.Zip64) throw EZipKit(ZM_Zip64NotRewritable);
  // One volume of a spanned set is no whole archive to rewrite.
  if (r.ThisDisk != 0 || r.CentralDirDisk != 0) throw EZipKit(ZM_NotValidZip);
  // The difference between where the directory was found and where the end record puts it: found
  // at 1500 but recorded as 500 gives 1000, which callers add to every local offset.
  zip.Delta = zip.Directory.CentralDirPosition - static_cast<int64_t>(r.CentralDirOffset);
  SeekTo(in, zip.Directory.CentralDirPosition, ZM_SeekInput);
  zip.Central = ReadRawCentralDirectory(in, r.TotalEntries);
  for (const RawCentralEntry& e : zip.Central) {
    const char* h = e.Header.data();
    // In the zip format, a field filled with ones says that the real value stands in a zip64 extra
    // field. Single entries are checked too, since the end record alone does not show this.
    if (ReadLe32(h + 20) == 0xFFFFFFFFu || ReadLe32(h + 24) == 0xFFFFFFFFu ||
        ReadLe32(h + 42) == 0xFFFFFFFFu || ReadLe16(h + 34) == 0xFFFF)
      throw EZipKit(ZM_Zip64NotRewritable);
  }
  return zip;
}

// `position` must already include Delta. On return the stream stands at the extra field, directly
// behind the local name, which is where the caller starts copying.
LocalSpan ReadLocalSpan(TStream& in, int64_t position, const RawCentralEntry& central) {
  LocalSpan span;
  SeekTo(in, position, ZM_SeekInput);
  span.Header = ReadExact(in, kLocalHeaderSize, ZM_ReadingLocalHeader);
  if (ReadLe32(span.Header.data()) != kLocalSignature) throw EZipKit(ZM_LocalSignature);
  // The length is taken from the local header because the local name and extra field may differ in
  // size from the central ones.
  span.Name = ReadExact(in, ReadLe16(span.Header.data() + 26), ZM_ReadingLocalName);
  span.ExtraLength = ReadLe16(span.Header.data() + 28);
  // A writer that streamed the entry left the local sizes 0: the central header
  // holds the real one.
  span.DataLength = central.CompressedSize();
  const int64_t data_end = position + kLocalHeaderSize +
                           static_cast<int64_t>(span.Name.size()) + span.ExtraLength +
                           span.DataLength;
  if (data_end > in.Size()) throw EZipKit(ZM_ReadingZippedData);
  if (central.Flags() & 0x0008) {
    SeekTo(in, data_end, ZM_ReadingDescriptor);
    const std::string head = ReadExact(in, 4, ZM_ReadingDescriptor);
    // The format lets writers leave out the descriptor's signature: with it the descriptor takes
    // 16 bytes, without it CRC and two sizes take 12.
    span.DescriptorLength = ReadLe32(head.data()) == kDescriptorSignature ? 16 : 12;
    if (data_end + span.DescriptorLength > in.Size()) throw EZipKit(ZM_ReadingDescriptor);
  }
  SeekTo(in, position + kLocalHeaderSize + static_cast<int64_t>(span.Name.size()),
         ZM_SeekInput);
  return span;
}

// Raises instead of wrapping when the result leaves the 32-bit range: 1000 shifted by -200 gives
// 800, while -1200 would give a negative offset and is refused.
uint32_t MovedOffset(uint64_t offset, int64_t shift) {
  const int64_t moved = static_cast<int64_t>(offset) + shift;
  if (offset > 0xFFFFFFFFu || moved < 0 || moved > 0xFFFFFFFFll)
    throw EZipKit(ZM_Zip64NotRewritable);
  return static_cast<uint32_t>(moved);
}

// The temporary file is made beside the target because Commit finishes with rename(), which works
// only within one file system.
ReplacementFile::ReplacementFile(const std::string& final_name) : final_name_(final_name) {
  const int fd = CreateTempBeside(ExpandFileName(final_name), temp_name_);
  if (fd < 0) throw EZipKit(ZM_TempNotCreated);
  ::close(fd);
  try {
    stream_ = std::make_unique<TFileStream>(temp_name_, fmOpenReadWrite);
  } catch (const EStreamError&) {
    // The destructor does not run for an object whose constructor throws, so the temporary file
    // has to be removed here.
    DeleteFile(temp_name_);
    throw EZipKit(ZM_OutputNotCreated);
  }
}

ReplacementFile::~ReplacementFile() {
  // Covers every exit without Commit, including exceptions, so that no temporary file is left
  // behind.
  if (!done_) Discard();
}

// Ends the object's use: the stream is closed and must not be touched afterwards. False means that
// the rename failed; the temporary file is then gone and the old file still in place.
bool ReplacementFile::Commit(int32_t dos_date, unsigned new_file_mode) {
  stream_.reset();
  done_ = true;
  // Keep the permissions of the file it replaces (the temp name starts private).
  struct stat old_stat {};
  if (::stat(final_name_.c_str(), &old_stat) == 0)
    ::chmod(temp_name_.c_str(), old_stat.st_mode & 07777);
  else {
    // The process mask can only be read by setting it, so it is put back at once. A mode of 0666
    // under mask 022 gives 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ::chmod(temp_name_.c_str(), static_cast<mode_t>(new_file_mode) & ~mask);
  }
  // Done after the stream is closed, as later writes would change the time again. With -1 the file
  // keeps its time of writing.
  if (dos_date != -1) FileSetDate(temp_name_, dos_date);
  // rename() onto a symbolic link would replace the link itself, so the file behind it is named as
  // the target.
  if (std::rename(temp_name_.c_str(), FileBehindLinks(final_name_).c_str()) != 0) {
    DeleteFile(temp_name_);
    return false;
  }
  return true;
}

void ReplacementFile::Discard() {
  stream_.reset();
  done_ = true;
  DeleteFile(temp_name_);
}

// Call it only from inside a catch block: the bare `throw` raises the current exception again to
// sort it by type, and without one the program would terminate. bad_alloc must be caught before
// std::exception, its base class.
int RewriteFailure(const std::function<void(const EZipKit&)>& report_exception,
                   const std::function<void(int id, const std::string& extra)>& report_message) {
  try {
    throw;
  } catch (const EZipKit& e) {
    report_exception(e);
    return -7;
  } catch (const std::bad_alloc&) {
    report_message(ZM_OutOfMemory, {});
    return -8;
  } catch (const std::exception& e) {
    report_message(ZM_SpanUnknownError, e.what());
    return -9;
  }
}

// Compares device and inode instead of names, so different spellings, symbolic links and hard
// links of one file count as the same. If either file cannot be examined, for instance an output
// that does not exist yet, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace quarno::zipio
