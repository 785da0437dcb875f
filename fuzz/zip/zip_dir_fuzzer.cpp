// Feeds arbitrary bytes to the zip directory reader: only its numbered EZipKit may
// come out, and every entry it returns must lie within the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/zip/zip_directory_reader.hpp"
#include "formats/zip/zip_messages.hpp"
#include "platform/base/streams.hpp"

using namespace quarno;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int variant = 0; variant < 2; ++variant) {
    TStringStream in(bytes);
    ZipDirectoryOptions options;
    options.UseDirOnlyEntries = variant == 1;
    options.CodePage = variant == 1 ? cpOEM : cpAuto;
    // As a reader takes them: damaged directory headers passed over.
    options.PassDamagedHeaders = variant == 1;
    // A spanned set's other volumes: the same bytes again, so those paths run too.
    options.OpenVolume = [&bytes](uint32_t volume) -> std::unique_ptr<TStream> {
      if (volume > 3) return nullptr;
      return std::make_unique<TStringStream>(bytes);
    };
    ZipDirectory dir;
    try {
      ReadZipDirectory(in, options, dir, [](int, const std::string&) {});
    } catch (const EZipKit&) {
      continue;
    }
    if (!dir.Spanned && dir.End.Record.CentralDirDisk == 0) {
      const int64_t delta = dir.CentralDirPosition -
                            static_cast<int64_t>(dir.End.Record.CentralDirOffset);
      for (const ZipDirEntry& e : dir.Entries) {
        // The placement check must have let no entry's data reach past the input.
        if (e.CompressedSize > size ||
            static_cast<int64_t>(e.LocalHeaderOffset) + delta +
                    static_cast<int64_t>(e.CompressedSize) > static_cast<int64_t>(size))
          std::abort();
      }
    }
  }
  TStringStream in(bytes);
  ZipEndInfo info;
  try {
    ReadZipEndRecord(in, info, false, {});
  } catch (const EZipKit&) {
  }
  return 0;
}
