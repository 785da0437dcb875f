// The archive file as libzip reads the old archive and writes the new one. libzip
// writes each entry's local header, its data, then goes back to rewrite the header
// with the sizes and CRC; through a plain file that is three seeks, two writes and
// two block re-reads an entry. Here the new archive goes through one buffer, so a
// header rewritten while its entry is still in the buffer costs no call at all, and
// the old archive is read through a buffer of its own.
//
// The new archive is written to a temp file of ours beside the target; it is not
// moved into place here (the run does that once libzip has finished), and a temp
// file that was never placed is removed with this object.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarno::ziplib {

class ArchiveFile {
 public:
  // `target`: the archive read (it need not exist) and the name the result is
  // for; the temp file is made beside `beside` (the archive the user named, which
  // a copy of it may stand for).
  ArchiveFile(std::string target, std::string beside);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // A libzip source over this file; this object must outlive it. Null with
  // `error` set when libzip cannot make one.
  zip_source_t* NewSource(zip_error_t* error);

  // After libzip closed the archive: whether it wrote a new one, and where.
  bool written() const { return written_; }
  const std::string& written_path() const { return temp_path_; }
  // The written file now has another name (it was moved into place).
  void Placed();

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Fail(int code, int system_error);

  // Reading the old archive.
  zip_int64_t Stat(zip_stat_t* stat);
  zip_int64_t Read(void* data, uint64_t length);
  // Writing the new one.
  bool BeginWrite();
  bool Write(const void* data, uint64_t length);
  bool Flush();
  bool WriteAt(const char* data, size_t length, uint64_t offset);
  bool CommitWrite();
  void RemoveTemp();

  std::string target_;
  std::string beside_;
  zip_error_t error_;

  int read_fd_ = -1;
  uint64_t read_size_ = 0;      // of the old archive, as found when opened
  uint64_t read_position_ = 0;  // where the next read starts
  std::vector<char> read_buffer_;
  uint64_t read_buffer_start_ = 0;  // the file offset of read_buffer_[0]
  size_t read_buffer_used_ = 0;

  int write_fd_ = -1;
  std::string temp_path_;
  bool written_ = false;      // committed: temp_path_ holds the whole new archive
  uint64_t write_position_ = 0;
  uint64_t write_end_ = 0;    // the size of the new archive so far
  std::vector<char> pending_;  // bytes not yet in the file, from pending_start_
  uint64_t pending_start_ = 0;
  size_t pending_used_ = 0;
};

}  // namespace quarno::ziplib
