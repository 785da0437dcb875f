// Writing LHA archives: packing files into a new or existing archive, replacing
// members by newer files, and removing members. Every rewrite makes the new archive
// beside the old one and renames it into place only when it is complete; the members
// it does not touch are copied byte for byte, whatever tool wrote them.
#pragma once

#include <string>
#include <vector>

#include "platform/libs/tar32/arc_command_line.hpp"
#include "platform/libs/tar32/arc_library_core.hpp"

namespace quarno::arclib::lha {

enum class WriteMode {
  kAdd,      // every file goes in, replacing the member of its name
  kUpdate,   // new files go in; a member is replaced only by a newer file
  kFreshen,  // only members already there are replaced, by newer files
  kRemove,   // the named members (and what a named folder holds) go
};

enum class PackMethod { kStore, kLh5, kLh6, kLh7 };

struct WriteRequest {
  WriteMode mode = WriteMode::kAdd;
  std::string archive;
  std::string base_folder;         // relative file names are relative to it
  std::vector<std::string> files;  // files and folders to add, or members to remove
  bool use_paths = true;           // store the relative path, else the bare name
  bool recurse = false;            // a folder named brings what it holds
  bool compare_times = true;       // update and freshen replace only by newer files
  PackMethod method = PackMethod::kLh5;
};

// 0 or the library's error code; a member or file at fault is named in failures.
// On any failure the archive is left as it was.
int WriteArchive(const WriteRequest& request, std::vector<MemberFailure>& failures);

// The request a command line of the library asks for ("a", "u", "f", "d" with their
// switches); false when the word is none of them. Raises CommandLineError for a
// switch asking what is not written here (header levels 0 and 1, the old method).
bool RequestFromCommand(const ParsedCommand& command, WriteRequest& request);

}  // namespace quarno::arclib::lha
