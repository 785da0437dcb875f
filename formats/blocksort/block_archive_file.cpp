/*
 * Opens or creates an archive on disk and returns it with its directory already in memory. Both
 * factories wrap a file stream and finish in Load, which checks the leading tag and then lets the
 * central directory find itself from the file's tail. If a step throws, the unique_ptr destroys
 * the half-built object along with its stream.
 */
#include "formats/blocksort/block_archive_file.hpp"

#include <cstring>

#include "formats/blocksort/block_format.hpp"
#include "formats/blocksort/blocksort_errors.hpp"

namespace quarno {

TBlockArchiveFile::TBlockArchiveFile(std::string file_name, std::unique_ptr<TStream> stream)
    : file_name_(std::move(file_name)), stream_(std::move(stream)) {}

void TBlockArchiveFile::Load() {
  size_ = stream_->Size();
  uint8_t signature[4] = {};
  stream_->Seek(0, soFromBeginning);
  if (stream_->Read(signature, 4) != 4 || !TagIs(signature, kSignatureTag))
    throw ESignatureWrong("Wrong Signature. Archive could be corrupted.");
  central_dir_.Load(*stream_, size_);
}

std::unique_ptr<TBlockArchiveFile> TBlockArchiveFile::Open(const std::string& file_name) {
  std::unique_ptr<TBlockArchiveFile> archive(new TBlockArchiveFile(
      file_name, std::make_unique<TFileStream>(file_name, fmOpenRead | fmShareDenyNone)));
  archive->Load();
  return archive;
}

std::unique_ptr<TBlockArchiveFile> TBlockArchiveFile::Create(const std::string& file_name) {
  std::unique_ptr<TBlockArchiveFile> archive(
      new TBlockArchiveFile(file_name, std::make_unique<TFileStream>(file_name, fmCreate)));
  archive->stream_->WriteBuffer(kSignatureTag.data(), 4);
  // The stream stands at 4, just past the tag, and Store records that position as the directory
  // offset.
  archive->central_dir_.Store(*archive->stream_);
  archive->Load();
  return archive;
}

}  // namespace quarno
