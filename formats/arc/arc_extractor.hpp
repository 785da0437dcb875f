// Writes every member of an ARC archive into a folder, decoding all nine
// storage methods and checking each member's CRC-16.
//
// A member that cannot be extracted (a name that cannot be a file, an unknown
// method, data that do not decode or are cut short) shows "ABORT: ..." and is
// left out, and the next member follows; a member whose CRC differs is kept
// and shows "WARNING: File <name> fails CRC check". Messages go through the
// message-box seam. Names are reduced to their last component and written
// only inside the output folder.
#pragma once

#include <string>

#include "formats/arc/arc_header.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

struct ArcExtractSummary {
  int extracted = 0;   // members written (including those failing the CRC check)
  int crc_errors = 0;  // of those, members whose CRC differs from the header's
  int failed = 0;      // members left out
  bool archive_error = false;  // the archive itself ended or broke off early

  bool AllGood() const { return crc_errors == 0 && failed == 0 && !archive_error; }
};

class TArcExtractor {
 public:
  // An empty name shows "ABORT: No file name entered". The name is kept as
  // given (file names are case-sensitive here, and of any length).
  void SetArcFileName(const std::string& name);
  const std::string& ArcFileName() const { return arc_file_name_; }

  // The folder members are written into (it must exist).
  void SetOutputFolder(const std::string& folder) { output_folder_ = folder; }
  const std::string& OutputFolder() const { return output_folder_; }

  // Opens the archive read-only (EFOpenError when it cannot be) and extracts
  // every member.
  ArcExtractSummary ExtractArcArchive();
  // The same for an archive already open, read from its current position.
  ArcExtractSummary ExtractArcStream(TStream& archive);

 private:
  // False when the archive cannot be read past this member.
  bool ExtractMember(TStream& archive, int64_t archive_size, const ArcMemberHeader& header,
                     ArcExtractSummary& summary);

  std::string arc_file_name_;
  std::string output_folder_;
};

}  // namespace quarno
