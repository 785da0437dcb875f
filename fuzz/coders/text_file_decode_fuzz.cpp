// Whole coded text files (UU, XX, Base64; the first byte picks the coding and
// whether a name is given for headerless Base64) decoded into a folder. The
// header's file name becomes the output's name: whatever it says, the one file
// written lies directly in the folder, and a refused file leaves nothing.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/coders/text_file_coding.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"

namespace {

// The plain files directly in the folder; aborts on anything else.
int PlainFilesIn(const std::string& folder) {
  int count = 0;
  quarno::TSearchRec rec;
  if (quarno::FindFirst(quarno::JoinPath(folder, "*"), quarno::faAnyFile, rec) == 0) {
    do {
      if (rec.Name == "." || rec.Name == "..") continue;
      struct stat info;
      if (lstat(quarno::JoinPath(folder, rec.Name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        std::abort();
      ++count;
    } while (quarno::FindNext(rec) == 0);
    quarno::FindClose(rec);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  if (size < 1) return 0;
  static const std::string base = IncludeTrailingPathDelimiter(CreateUniqueTempFolder("text-decode-fuzz-"));
  const std::string input = base + "coded.txt";
  const std::string out = base + "out/";
  RemoveFolderTree(out, base);
  ForceDirectories(out);
  {
    TFileStream file(input, fmCreate);
    if (size > 1) file.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  }
  static const TextEncoding kEncodings[] = {TextEncoding::kUU, TextEncoding::kXX,
                                            TextEncoding::kBase64};
  const TextEncoding encoding = kEncodings[data[0] % 3];
  const std::string fallback = (data[0] & 4) ? "fallback.bin" : "";
  bool written = false;
  try {
    const DecodedTextFile decoded = DecodeTextFile(input, out, encoding, fallback);
    if (ExtractFilePath(decoded.path) != out) std::abort();
    written = true;
  } catch (const Exception&) {
    // Bad data, no name, an unsafe name: refused with an error.
  }
  const int files = PlainFilesIn(out);
  if (files != (written ? 1 : 0)) std::abort();
  return 0;
}
