// The data of stored and deflated entries, read straight from the archive file by
// the offsets the layout checked. One read-ahead buffer and one inflate state serve
// every entry of a run: an archive of many small entries then costs a read call per
// few hundred entries and no allocation per entry. AES-encrypted entries in those
// methods are decrypted here too, once the zip library has judged the password,
// and their authentication code is checked at their end. Entries in other methods
// or with the old zip encryption are left to the zip library.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/libs/unzdll/zip_archive_layout.hpp"

namespace quarno::ziplib {

class MemberDataReader {
 public:
  explicit MemberDataReader(int fd);
  ~MemberDataReader();
  MemberDataReader(const MemberDataReader&) = delete;
  MemberDataReader& operator=(const MemberDataReader&) = delete;

  // Whether this reader reads the entry without a password: not encrypted, stored
  // or deflated.
  static bool Reads(const ZipLayoutEntry& entry);
  // Whether the entry is in the AES format (which OpenAes may take).
  static bool IsAes(const ZipLayoutEntry& entry);

  // Starts on `entry` (one that Reads); false with problem() set when it cannot.
  bool Open(const ZipLayoutEntry& entry);

  enum class AesStart { kOpened, kNotHere, kFailed };
  // Starts on an AES entry with `password`: kNotHere when its data are packed in a
  // method this reader does not inflate, kFailed with problem() set when its header
  // is damaged or the password does not fit.
  AesStart OpenAes(const ZipLayoutEntry& entry, const std::string& password);

  // Up to `capacity` bytes of the entry's data into `out`: 0 at its end, -1 on a
  // fault (problem() says what; for an AES entry also data whose authentication code
  // does not match). The caller checks the size, and the CRC when ChecksCrc.
  int64_t Read(char* out, size_t capacity);
  const std::string& problem() const { return problem_; }
  // False for AES entries of the second kind: they store no CRC (a zero), their
  // authentication code stands for it.
  bool ChecksCrc() const { return checks_crc_; }

  // Reads the entry's local header and sets its data_offset; false with problem()
  // set when it is not a local header or the data would run into the directory at
  // `directory_offset`.
  bool Place(ZipLayoutEntry& entry, uint64_t directory_offset);

  // The extra fields of the entry's local header into `out`; false when unreadable.
  bool LocalExtra(const ZipLayoutEntry& entry, std::string& out);
  // The name's bytes as the entry's local header stores them into `out`; false when
  // unreadable.
  bool LocalName(const ZipLayoutEntry& entry, std::string& out);

 private:
  struct Aes;
  // Starts reading `packed` bytes at `offset`, inflating when `deflated`.
  bool Start(uint64_t offset, uint64_t packed, bool deflated);
  // The next packed bytes of the entry (up to `want`), decrypted for an AES entry;
  // 0 on a read fault or at the file's end.
  size_t Take(const unsigned char*& data, size_t want);
  // At the end of an AES entry's data: whether its authentication code matches
  // (else problem() is set).
  bool Authentic();
  // Makes the bytes at `offset` (up to `want` of them) the start of the buffer's
  // window and returns how many are there; 0 on a read fault or at the file's end.
  size_t Fill(uint64_t offset, size_t want);
  // The bytes at `offset` from the buffer, reading when they are not in it.
  bool Copy(uint64_t offset, void* out, size_t count);
  int64_t Fail(std::string problem);

  int fd_;
  std::unique_ptr<unsigned char[]> buffer_;
  uint64_t buffer_start_ = 0;
  size_t buffered_ = 0;
  z_stream inflate_{};
  bool inflate_ready_ = false;
  bool deflated_ = false;
  bool ended_ = false;
  uint64_t position_ = 0;  // next packed byte in the file
  uint64_t left_ = 0;      // packed bytes not yet taken
  bool checks_crc_ = true;
  std::unique_ptr<Aes> aes_;  // set while an AES entry is read
  std::unique_ptr<unsigned char[]> plain_;  // its bytes decrypted
  std::string problem_;
};

}  // namespace quarno::ziplib
