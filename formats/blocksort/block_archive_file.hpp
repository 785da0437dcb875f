// One open block-sorting archive: its file, its name and its central
// directory.
#pragma once

#include <memory>
#include <string>

#include "formats/blocksort/central_dir.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

class TBlockArchiveFile {
 public:
  // An existing archive, opened for reading: checks the signature record and
  // loads the directory (ESignatureWrong when either is damaged).
  static std::unique_ptr<TBlockArchiveFile> Open(const std::string& file_name);
  // A new archive: the signature record and an empty directory (the end
  // record alone, offset 4), 16 bytes in all; then the directory is loaded
  // back like any other.
  static std::unique_ptr<TBlockArchiveFile> Create(const std::string& file_name);

  const std::string& FileName() const { return file_name_; }
  TStream& Stream() { return *stream_; }
  int64_t Size() const { return size_; }
  TCentralDir& CentralDir() { return central_dir_; }
  // Where the members' blocks end: the directory offset (4 for an archive
  // whose offset is negative and so lists nothing).
  int64_t DataEnd() const { return central_dir_.EndOffset < 4 ? 4 : central_dir_.EndOffset; }

 private:
  TBlockArchiveFile(std::string file_name, std::unique_ptr<TStream> stream);
  void Load();

  std::string file_name_;
  std::unique_ptr<TStream> stream_;
  int64_t size_ = 0;
  TCentralDir central_dir_;
};

}  // namespace quarno
