// TZipFix: rebuilds a damaged zip archive from its local entries alone. It scans the
// whole damaged file for local headers, keeps those whose fields hang together and
// whose data lie inside the file and are sound, copies them to a new file and writes
// a fresh central directory and end record behind them. Stored and deflated entries
// are checked by their CRC (deflated ones inflated, nothing kept); one whose data are
// damaged is left out of the repaired zip and told through OnFileDamaged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/streams.hpp"

namespace quarno {

class TZipFix {
 public:
  // Raised once for every local header signature found: FileInfoIsOK tells whether
  // the entry was taken; Filename is empty when the name was not read or refused.
  std::function<void(TZipFix* Sender, const std::string& Filename, bool FileInfoIsOK)>
      OnFileFound;
  // Raised for an entry whose headers hang together but whose data are damaged: it
  // is left out, and `Why` says what is wrong with it.
  std::function<void(TZipFix* Sender, const std::string& Filename, const std::string& Why)>
      OnFileDamaged;

  // Repairs `input` into `output`. The output is written beside its final name and
  // put in place only when complete; when it names the input itself, the input is
  // replaced only when at least one entry was found (else left as it was). Without
  // any entry a separate output is left empty. Raises the stream errors of reading
  // and writing.
  void FixFile(const std::string& input, const std::string& output);

  // Repairs between streams; raises Exception "No input or no output stream has been
  // defined" when either is missing. Returns the number of entries written.
  int Repair(const TMemoryStream* input, TStream* output);

 private:
  struct Entry {
    std::string Header;  // 42 bytes: a central header without its signature
    std::string Name;
    int64_t Offset = 0;        // of the local header in the input
    int64_t LocalLength = 0;   // header, name, extra, data and descriptor
  };

  std::vector<Entry> Scan(const char* data, int64_t size);
};

}  // namespace quarno
