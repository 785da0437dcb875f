/*
 * Lists and extracts game packages by plugging package-specific callbacks into the shared reader
 * loops. Listing turns the package directory into member records whose position and size
 * extraction later uses to copy the bytes out unchanged. Both operations take the date from the
 * package file itself.
 */
#include "engine/adapters/pak_reader.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

constexpr int64_t kCopyBlock = 64 * 1024;

}  // namespace

bool TPakReader::Run(TArkDir& engine, OperationType operation) {
  switch (operation) {
    case _List: return List(engine);
    case _Extract: return Extract(engine);
    default:
      engine.Message("Game packages can only be listed and extracted.");
      return false;
  }
}

bool TPakReader::List(TArkDir& engine) {
  // Packages store no dates: every member shows the package file's own date,
  // taken as each package is read.
  TDateTime date = 0;
  // The two callbacks share `date`: the loop reads an archive first and then adjusts that
  // archive's entries, so each member gets the date of its own package.
  return ListWithReader(
      engine,
      [&date](TStream& file, const std::string& archive) {
        PackageDirectory directory = ReadPackageDirectory(file);
        const int32_t age = FileAge(archive);
        TDateTime value = 0;
        date = age != -1 && TryFileDateToDateTime(static_cast<uint32_t>(age), value) ? value : 0.0;
        // A member of a local object is not moved implicitly on return; without the move the whole
        // entry list would be copied.
        return std::move(directory.listing);
      },
      [&date](ContentType& member) {
        member.Ratio = 0;
        member.DateTime = date;
      });
}

bool TPakReader::Extract(TArkDir& engine) {
  std::vector<char> block(kCopyBlock);
  return ExtractSelectedMembers(engine, [&engine, &block](TStream& file, int64_t file_size,
                                                          const std::string& archive,
                                                          const ContentType& member) {
    // The list may be older than the file: the data must still be inside it.
    if (member.Position < 0 || member.Size < 0 || member.Position > file_size ||
        member.Size > file_size - member.Position) {
      // Subtracting avoids overflow in position plus size. In a file of 1000 bytes, a member at
      // 900 with size 200 is refused, since 200 exceeds the remaining 100.
      engine.Message(ExtractFileName(archive) + ": " + member.ShownName() +
                     " points outside the file; it was not extracted.");
      return false;
    }
    bool failed = false;
    const std::string target = PrepareExtractTarget(engine, member, failed);
    // A declined overwrite counts as success, a refused target as failure.
    if (target.empty()) return !failed;
    try {
      WriteExtractedFile(engine, target, member, [&](TStream& out) {
        // All members of the package share this stream, so each copy must set its own position
        // first.
        file.Seek(member.Position, soFromBeginning);
        int64_t left = member.Size;
        while (left > 0) {
          // A member of 150000 bytes is copied as 65536, 65536 and 18928. One of size 0 skips the
          // loop and still yields an empty file.
          const int64_t n = std::min<int64_t>(left, kCopyBlock);
          file.ReadBuffer(block.data(), n);
          out.WriteBuffer(block.data(), n);
          left -= n;
        }
      });
    } catch (const Exception& e) {
      // Caught here because the shared loop does not catch, and one bad member would end the whole
      // extraction.
      engine.Message(e.Message());
      return false;
    }
    // The package's own date, as the list shows it.
    const int32_t age = FileAge(archive);
    if (age != -1) FileSetDate(target, age);
    return true;
  });
}

namespace {
const AdapterRegistration kRegistration("package-reader", {_Pak}, [](TArkDir&) {
  return std::make_unique<TPakReader>();
});
}  // namespace

}  // namespace quarno
