#include "platform/libs/zipdll/zip_entry_deflater.hpp"

#include <algorithm>
#include <climits>

namespace quarno::ziplib {

EntryDeflater::EntryDeflater(int level) : level_(std::clamp(level, 1, 9)) {}

EntryDeflater::~EntryDeflater() {
  if (ready_) deflateEnd(&stream_);
}

bool EntryDeflater::Deflate(const std::string& data, std::string& out) {
  if (!ready_) {
    // Negative window bits: no zlib header or trailer, as the entry format wants.
    if (deflateInit2(&stream_, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
    ready_ = true;
  } else if (deflateReset(&stream_) != Z_OK) {
    return false;
  }
  out.resize(size_t(deflateBound(&stream_, uLong(data.size()))));
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream_.avail_in = uInt(data.size());
  stream_.next_out = reinterpret_cast<Bytef*>(out.data());
  stream_.avail_out = uInt(out.size());
  // The bound holds the whole stream, so one call finishes it.
  if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
  out.resize(stream_.total_out);
  return true;
}

uint32_t EntryCrc(const std::string& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t done = 0;
  while (done < data.size()) {
    const size_t n = std::min<size_t>(data.size() - done, UINT_MAX);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), uInt(n));
    done += n;
  }
  return uint32_t(crc);
}

}  // namespace quarno::ziplib
