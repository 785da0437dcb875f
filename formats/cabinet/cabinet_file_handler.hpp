// The file operations the cabinet library calls back for: a handler opens,
// reads, writes, seeks, closes and deletes files on the library's behalf. Each
// operation reports a system error number through `error` (0 when all went
// well).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/streams.hpp"
#include "platform/libs/cabinet/cabinet_api.hpp"

namespace quarno {

class TCabinetFileHandler {
 public:
  virtual ~TCabinetFileHandler() = default;
  // A handle, or -1 when the file cannot be opened.
  virtual CabHandle Open(const std::string& name, int open_flags, int share_mode,
                         int& error) = 0;
  // The bytes moved; fewer than asked at the end of a file or when a write
  // fails; a failing read gives static_cast<unsigned>(-1).
  virtual unsigned Read(CabHandle file, void* buffer, unsigned count, int& error) = 0;
  virtual unsigned Write(CabHandle file, const void* buffer, unsigned count, int& error) = 0;
  // 0 on success.
  virtual int Close(CabHandle file, int& error) = 0;
  // The new position, or -1.
  virtual std::int64_t Seek(CabHandle file, std::int64_t distance, int origin, int& error) = 0;
  // 0 on success.
  virtual int Delete(const std::string& name, int& error) = 0;
};

// Files as file streams; the handle is the stream's system file handle.
class TStreamCabinetFileHandler : public TCabinetFileHandler {
 public:
  CabHandle Open(const std::string& name, int open_flags, int share_mode, int& error) override;
  unsigned Read(CabHandle file, void* buffer, unsigned count, int& error) override;
  unsigned Write(CabHandle file, const void* buffer, unsigned count, int& error) override;
  int Close(CabHandle file, int& error) override;
  std::int64_t Seek(CabHandle file, std::int64_t distance, int origin, int& error) override;
  int Delete(const std::string& name, int& error) override;

  // How many files are open now.
  int OpenCount() const { return static_cast<int>(streams_.size()); }
  // Closes every file still open.
  void CloseAll() { streams_.clear(); }

 private:
  TFileStream* Find(CabHandle file);

  std::map<CabHandle, std::unique_ptr<TFileStream>> streams_;
};

}  // namespace quarno
