/*
 * Compares a zip entry's bytes with the size and CRC its header gives, and answers with a phrase
 * for the mismatch or with an empty string. Encrypted entries and other methods than stored and
 * deflated get the empty string without a look at their bytes. Deflated data pass through one 64
 * KB buffer that is overwritten each round, so memory use does not grow with the entry.
 */
#include "formats/zip/zip_entry_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace quarno {

namespace {

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kEncryptedFlag = 0x0001;

uint32_t CrcOf(uint32_t crc, const unsigned char* data, uint64_t length) {
  // zlib takes the length as a uInt, so longer data go in pieces, each continuing from the CRC
  // before it.
  while (length > 0) {
    const uInt piece = static_cast<uInt>(std::min<uint64_t>(length, UINT_MAX));
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    length -= piece;
  }
  return crc;
}

std::string CheckStored(const ZipEntryFacts& facts, const unsigned char* data) {
  if (facts.PackedSize != facts.Size) return "its stored data differ in size from its header";
  if (CrcOf(0, data, facts.PackedSize) != facts.Crc) return "its data fail their CRC check";
  return {};
}

std::string CheckDeflated(const ZipEntryFacts& facts, const unsigned char* data) {
  z_stream stream{};
  // Negative window bits select raw deflate without a zlib header, as zip entries hold it. A
  // failed set-up counts as not checkable, hence the empty answer.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
  constexpr size_t kChunk = 1 << 16;
  const std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
  uint64_t left = facts.PackedSize;
  uint64_t made = 0;
  uint32_t crc = 0;
  int result = Z_OK;
  const unsigned char* next = data;
  // The output is checked as it comes and dropped: damaged data may claim to
  // expand without end, and no more than the stated size is ever taken.
  while (result == Z_OK) {
    if (stream.avail_in == 0 && left > 0) {
      stream.next_in = const_cast<unsigned char*>(next);
      stream.avail_in = static_cast<uInt>(std::min<uint64_t>(left, UINT_MAX));
      next += stream.avail_in;
      left -= stream.avail_in;
    }
    stream.next_out = out.get();
    stream.avail_out = kChunk;
    result = inflate(&stream, Z_NO_FLUSH);
    const uint64_t got = kChunk - stream.avail_out;
    made += got;
    if (made > facts.Size) break;
    crc = CrcOf(crc, out.get(), got);
    // Z_BUF_ERROR means this call made no progress. With no input left that is final, as for a
    // PackedSize of 0; otherwise the loop goes on.
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) break;
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  const bool ended = result == Z_STREAM_END;
  const bool all_read = stream.avail_in == 0 && left == 0;
  inflateEnd(&stream);
  if (made > facts.Size) return "its data expand to more than its header states";
  if (!ended) return all_read ? "its data are cut short" : "its data cannot be inflated";
  if (made != facts.Size) return "its data expand to less than its header states";
  if (crc != facts.Crc) return "its data fail their CRC check";
  return {};
}

}  // namespace

std::string ZipEntryDataFault(const ZipEntryFacts& facts, const char* data) {
  if ((facts.Flags & kEncryptedFlag) != 0) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  if (facts.Method == kStored) return CheckStored(facts, bytes);
  if (facts.Method == kDeflated) return CheckDeflated(facts, bytes);
  return {};
}

}  // namespace quarno
