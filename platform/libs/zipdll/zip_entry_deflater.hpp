// Deflates whole small files for the archive with one compression stream kept for
// the run: setting a stream up costs more than deflating a few hundred bytes, so
// each entry only resets it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace quarno::ziplib {

class EntryDeflater {
 public:
  explicit EntryDeflater(int level);
  ~EntryDeflater();
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;

  // `data` as a raw deflate stream (the form a zip entry holds) in `out`; false only
  // when the stream cannot be made (out of memory).
  bool Deflate(const std::string& data, std::string& out);
  int level() const { return level_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  int level_;
};

// The CRC-32 a zip entry records for `data`.
uint32_t EntryCrc(const std::string& data);

}  // namespace quarno::ziplib
