/*
 * Walks the linked directory of a ZOO archive and turns each entry into a listing record. The
 * reader checks the tag, then follows each entry's offset to the next until an end entry or a
 * fault stops it. Entries read before a fault stay in the listing beside the problem text. The
 * adapter hands this reader to the shared listing routine and turns down every other operation.
 */
#include "engine/adapters/zoo_reader.hpp"

#include <algorithm>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

constexpr int64_t kTagOffset = 20;
constexpr int64_t kEntryFixed = 38;  // bytes in front of the name
constexpr size_t kNameField = 13;

}  // namespace

ReaderListing ReadZooListing(TStream& file) {
  ReaderListing listing;
  const int64_t file_size = file.Size();
  uint8_t head[8];
  if (!ReadAt(file, file_size, kTagOffset, head, sizeof head) || ReadLe32(head) != kZooTag) {
    listing.problems.push_back("the file is not a ZOO archive");
    return listing;
  }
  // The eight bytes read at offset 20 hold the tag, then the offset of the first entry.
  int64_t at = ReadLe32(head + 4);
  int64_t previous = kTagOffset;
  for (;;) {
    // Offsets must strictly rise, so a looping chain cannot keep this running forever; a first
    // offset of 20 or less is refused too.
    if (at <= previous) {
      listing.problems.push_back("the archive's chain of entries points backwards");
      break;
    }
    uint8_t entry[kEntryFixed + kNameField] = {};
    if (!ReadAt(file, file_size, at, entry, kEntryFixed)) {
      listing.problems.push_back("the archive is cut short inside a directory entry");
      break;
    }
    if (ReadLe32(entry) != kZooTag) {
      listing.problems.push_back("a directory entry of the archive is damaged");
      break;
    }
    const uint32_t next = ReadLe32(entry + 6);
    // The end entry carries a tag but describes no member, so it is left before anything is
    // stored.
    if (next == 0) break;  // the end entry
    // The name may stand at the very end of the file: take what is there.
    const int64_t name_bytes = std::min<int64_t>(kNameField, file_size - (at + kEntryFixed));
    if (name_bytes > 0) ReadAt(file, file_size, at + kEntryFixed, entry + kEntryFixed, name_bytes);

    ReaderEntry member;
    member.stored_name = NameFromField(entry + kEntryFixed, static_cast<size_t>(name_bytes));
    member.position = ReadLe32(entry + 10);
    member.dos_date = ReadLe16(entry + 14);
    member.dos_time = ReadLe16(entry + 16);
    member.crc = Crc16Text(ReadLe16(entry + 18));
    member.size = ReadLe32(entry + 20);
    member.packed_size = ReadLe32(entry + 24);
    listing.entries.push_back(std::move(member));
    previous = at;
    at = next;
  }
  return listing;
}

bool TZooReader::Run(TArkDir& engine, OperationType operation) {
  if (operation != _List) {
    engine.Message("ZOO archives can only be listed.");
    return false;
  }
  return ListWithReader(engine, [](TStream& file, const std::string&) {
    return ReadZooListing(file);
  });
}

namespace {
const AdapterRegistration kRegistration("zoo-reader", {_Zoo}, [](TArkDir&) {
  return std::make_unique<TZooReader>();
});
}  // namespace

}  // namespace quarno
