// Byte streams of the class library: the abstract TStream with its
// read/write/seek/copy rules and exceptions, a stream over an OS handle, a file
// stream, and streams over memory. Sizes, offsets and counts are 64-bit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/exceptions.hpp"

namespace quarno {

// Seek origins (the class library's word-sized constants).
inline constexpr int soFromBeginning = 0;
inline constexpr int soFromCurrent = 1;
inline constexpr int soFromEnd = 2;

// Open modes of TFileStream: one access mode or fmCreate, plus one share mode.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
// Share modes are accepted for compatibility; Linux has no mandatory share
// locks, so they do not keep other openers out.
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Transfer up to count bytes; return the number transferred (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Move the position; returns the new position from the beginning.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  int64_t Position();
  void SetPosition(int64_t position);
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  // All or nothing: a short transfer raises EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Reads exactly count bytes into a string (EReadError when fewer are left).
  std::string ReadBytes(int64_t count);
  void WriteBytes(const std::string& bytes);

  // Copies count bytes from source's position; count 0 copies the whole of
  // source from its beginning. Returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over an open file descriptor that it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int handle) : handle_(handle) {}
  int Handle() const { return handle_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  void SetSize(int64_t size) override;  // raises EStreamError on failure

 protected:
  int handle_;
};

// A stream over a named file, opened or created by mode; closes it when
// destroyed. Raises EFCreateError "Cannot create file \"<name>\". <reason>" or
// EFOpenError "Cannot open file \"<name>\". <reason>".
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& file_name, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
};

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  // New bytes are zero; the position is clamped to the new size.
  void SetSize(int64_t size) override;

  // Valid until the size next changes.
  char* Memory() { return data_.data(); }
  const char* Memory() const { return data_.data(); }
  void Clear();

  // Replace the contents with the whole of a stream/file (position 0 after).
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& file_name);
  // Write the whole contents (regardless of position).
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& file_name);

 protected:
  std::string data_;
  int64_t position_ = 0;
};

// A memory stream whose contents are read back as one string.
class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(std::string data = {}) { data_ = std::move(data); }
  const std::string& DataString() const { return data_; }
};

}  // namespace quarno
