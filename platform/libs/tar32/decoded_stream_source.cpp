/*
 * Runs a compressed file through libarchive's filters with the raw format, which presents the
 * decoded stream as the data of a single entry. Open must succeed before Read, which uses the
 * reader without testing it. Read sets ended_ or failed_ once and for good, so later calls repeat
 * the same answer, and Finish can drain whatever the tar reader left.
 */
#include "platform/libs/tar32/decoded_stream_source.hpp"

#include <archive_entry.h>

namespace quarno::arclib {

namespace {

constexpr std::size_t kFileBlock = 1 << 16;

}  // namespace

DecodedStreamSource::DecodedStreamSource(std::string path) : path_(std::move(path)) {}

DecodedStreamSource::~DecodedStreamSource() = default;

bool DecodedStreamSource::Open() {
  reader_.reset(archive_read_new());
  if (!reader_) return false;
  archive_read_support_filter_all(reader_.get());
  archive_read_support_format_raw(reader_.get());
  if (archive_read_open_filename(reader_.get(), path_.c_str(), kFileBlock) != ARCHIVE_OK) {
    return false;
  }
  // Only a stream some filter decodes: a plain file has the one filter that passes
  // bytes on.
  if (archive_filter_count(reader_.get()) < 2) return false;
  // The raw format's one header has to be read before its data blocks can be; the entry itself is
  // not used.
  archive_entry* entry = nullptr;
  if (archive_read_next_header(reader_.get(), &entry) != ARCHIVE_OK) return false;
  return true;
}

int DecodedStreamSource::Filter() const {
  return reader_ ? archive_filter_code(reader_.get(), 0) : ARCHIVE_FILTER_NONE;
}

std::ptrdiff_t DecodedStreamSource::Read(const void** data) {
  while (!ended_ && !failed_) {
    // An empty block goes round the loop again, because a return of 0 would tell the caller that
    // the stream has ended.
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader_.get(), &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      ended_ = true;
    } else if (r != ARCHIVE_OK) {
      failed_ = true;
      const char* text = archive_error_string(reader_.get());
      failure_ = text ? text : "damaged compressed data";
    } else if (size > 0) {
      *data = block;
      return static_cast<std::ptrdiff_t>(size);
    }
  }
  return failed_ ? -1 : 0;
}

std::uint64_t DecodedStreamSource::Consumed() const {
  if (!reader_) return 0;
  // The last filter is the one that reads the file.
  const la_int64_t bytes = archive_filter_bytes(reader_.get(), -1);
  return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

bool DecodedStreamSource::Finish() {
  const void* data = nullptr;
  std::ptrdiff_t got = 0;
  while ((got = Read(&data)) > 0) {
  }
  return got == 0;
}

}  // namespace quarno::arclib
