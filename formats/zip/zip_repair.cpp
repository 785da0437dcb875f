#include "formats/zip/zip_repair.hpp"

#include <array>
#include <cstring>

#include "formats/zip/zip_entry_check.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "platform/base/exceptions.hpp"

namespace quarno {


namespace {

constexpr unsigned char kLocalPattern[4] = {'P', 'K', 3, 4};
constexpr unsigned char kDescriptorPattern[4] = {'P', 'K', 7, 8};
constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kDescriptorSize = 16;

// Horspool skips for a four-byte pattern, looked up by the byte under the pattern's
// last position: how far the pattern may move before that byte can be part of it.
struct SkipTable {
  std::array<uint8_t, 256> skip{};
  explicit SkipTable(const unsigned char (&pattern)[4]) {
    skip.fill(4);
    for (int i = 0; i < 4; ++i) skip[pattern[i]] = static_cast<uint8_t>(3 - i);
  }
};

const SkipTable& LocalSkips() {
  static const SkipTable table(kLocalPattern);
  return table;
}
const SkipTable& DescriptorSkips() {
  static const SkipTable table(kDescriptorPattern);
  return table;
}

// The first match at or after a start whose last byte is at `p` that leaves `room`
// bytes from its start inside the data; -1 when there is none.
int64_t Search(const char* data, int64_t size, int64_t p, const unsigned char (&pattern)[4],
               const SkipTable& table, int64_t room) {
  while (p >= 0 && p < size) {
    const uint8_t skip = table.skip[static_cast<unsigned char>(data[p])];
    if (skip != 0) {
      p += skip;
      continue;
    }
    const int64_t start = p - 3;
    if (start >= 0 && std::memcmp(data + start, pattern, 4) == 0 && room <= size - start)
      return start;
    ++p;
  }
  return -1;
}

}  // namespace

std::vector<TZipFix::Entry> TZipFix::Scan(const char* data, int64_t size) {
  std::vector<Entry> entries;
  int64_t p = 3;
  for (;;) {
    const int64_t start =
        Search(data, size, p, kLocalPattern, LocalSkips(), kLocalHeaderSize);
    if (start < 0) break;
    const char* local = data + start + 4;  // the 26 bytes behind the signature
    Entry e;
    e.Offset = start;
    e.Header.assign(42, '\0');
    std::memcpy(&e.Header[2], local, 26);
    const int64_t name_length = ReadLe16(local + 22);
    const int64_t extra_length = ReadLe16(local + 24);
    const bool descriptor = (ReadLe16(local + 2) & 0x0008) != 0;

    bool ok = name_length > 0 && name_length <= size - (start + kLocalHeaderSize);
    if (ok) {
      e.Name.assign(data + start + kLocalHeaderSize, static_cast<size_t>(name_length));
      for (char c : e.Name)
        if (static_cast<unsigned char>(c) < 32) ok = false;
      if (!ok) e.Name.clear();
    }
    // Every length is checked against what is left of the input, in 64 bits.
    int64_t position = start + kLocalHeaderSize + name_length + extra_length;
    if (ok && position > size) ok = false;
    if (ok && descriptor) {
      // The descriptor whose compressed size is exactly the distance to it; a
      // pattern that happens to stand inside the data is passed over.
      ok = false;
      int64_t from = position + 3;
      for (;;) {
        const int64_t found =
            Search(data, size, from, kDescriptorPattern, DescriptorSkips(), kDescriptorSize);
        if (found < 0) break;
        const uint32_t compressed = ReadLe32(data + found + 8);
        if (found - position == static_cast<int64_t>(compressed)) {
          std::memcpy(&e.Header[12], data + found + 4, 12);  // CRC and both sizes
          position = found + kDescriptorSize;
          ok = true;
          break;
        }
        from = found + 4 + 3;
      }
    } else if (ok) {
      position += ReadLe32(local + 14);
      ok = position <= size;
    }
    std::string fault;
    if (ok) {
      // The CRC and sizes as the central header will carry them: the descriptor's
      // when there is one.
      ZipEntryFacts facts;
      facts.Flags = ReadLe16(&e.Header[4]);
      facts.Method = ReadLe16(&e.Header[6]);
      facts.Crc = ReadLe32(&e.Header[12]);
      facts.PackedSize = ReadLe32(&e.Header[16]);
      facts.Size = ReadLe32(&e.Header[20]);
      const int64_t data_at = start + kLocalHeaderSize + name_length + extra_length;
      // Sizes kept in a zip64 field are not checked here (such entries are not
      // rewritten either).
      if (facts.PackedSize != 0xFFFFFFFFu && facts.Size != 0xFFFFFFFFu &&
          static_cast<int64_t>(facts.PackedSize) <= size - data_at) {
        fault = ZipEntryDataFault(facts, data + data_at);
      }
    }
    if (ok && !fault.empty()) {
      // Its structure is sound: the scan goes on behind it, and it is told by name.
      if (OnFileDamaged) OnFileDamaged(this, e.Name, fault);
      p = position + 3;
    } else if (ok) {
      e.LocalLength = position - start;
      if (OnFileFound) OnFileFound(this, e.Name, true);
      entries.push_back(std::move(e));
      p = position + 3;
    } else {
      if (OnFileFound) OnFileFound(this, e.Name, false);
      p = start + 4 + 3;
    }
  }
  return entries;
}

int TZipFix::Repair(const TMemoryStream* input, TStream* output) {
  if (!input || !output) throw Exception("No input or no output stream has been defined");
  std::vector<Entry> entries = Scan(input->Memory(), const_cast<TMemoryStream*>(input)->Size());
  if (entries.empty()) return 0;
  if (entries.size() > 0xFFFF) throw EZipKit(ZM_Zip64NotRewritable);
  for (Entry& e : entries) {
    const int64_t offset = output->Position();
    if (offset > 0xFFFFFFFFll) throw EZipKit(ZM_Zip64NotRewritable);
    WriteLe32(&e.Header[38], static_cast<uint32_t>(offset));
    // The local entry as it stands, its data descriptor included: flag bit 3 stays
    // set, so readers look for it.
    output->WriteBuffer(input->Memory() + e.Offset, e.LocalLength);
    WriteLe16(&e.Header[26], 0);  // the central header carries no extra field
  }
  const int64_t directory = output->Position();
  for (const Entry& e : entries) {
    std::string header(4, '\0');
    WriteLe32(&header[0], zipio::kCentralSignature);
    header += e.Header;
    header += e.Name;
    output->WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  }
  const int64_t directory_size = output->Position() - directory;
  if (directory > 0xFFFFFFFFll || directory_size > 0xFFFFFFFFll)
    throw EZipKit(ZM_Zip64NotRewritable);
  std::string end(zipio::kEndRecordSize, '\0');
  WriteLe32(&end[0], zipio::kEndSignature);
  WriteLe16(&end[8], static_cast<uint16_t>(entries.size()));
  WriteLe16(&end[10], static_cast<uint16_t>(entries.size()));
  WriteLe32(&end[12], static_cast<uint32_t>(directory_size));
  WriteLe32(&end[16], static_cast<uint32_t>(directory));
  output->WriteBuffer(end.data(), static_cast<int64_t>(end.size()));
  return static_cast<int>(entries.size());
}

void TZipFix::FixFile(const std::string& input, const std::string& output) {
  TMemoryStream in;
  in.LoadFromFile(input);
  const bool same = zipio::SameFile(input, output);
  zipio::ReplacementFile out(output);
  const int found = Repair(&in, &out.Stream());
  if (found == 0 && same) {
    out.Discard();  // nothing found: the damaged file is all there is
    return;
  }
  if (!out.Commit()) throw EZipKit(ZM_OutputNotCreated);
}

}  // namespace quarno
