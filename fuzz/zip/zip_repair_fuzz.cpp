// Arbitrary bytes as a damaged archive for the repair scanner. Whatever it rebuilds
// must be an archive whose directory reads back with every entry inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/zip/zip_directory_reader.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_repair.hpp"
#include "platform/base/streams.hpp"

using namespace quarno;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  in.Write(data, static_cast<int64_t>(size));
  TStringStream out;
  TZipFix fix;
  int found = 0;
  fix.OnFileFound = [&](TZipFix*, const std::string&, bool ok) { found += ok; };
  const int written = fix.Repair(&in, &out);
  if (written != found) std::abort();
  if (written == 0) {
    if (out.Size() != 0) std::abort();
    return 0;
  }
  TStringStream repaired(out.DataString());
  ZipDirectory dir;
  ZipDirectoryOptions options;
  options.UseDirOnlyEntries = true;
  try {
    ReadZipDirectory(repaired, options, dir, {});
  } catch (const EZipKit&) {
    std::abort();  // the rebuilt directory must hang together
  }
  if (static_cast<int>(dir.Entries.size()) != written) std::abort();
  return 0;
}
