// The parameter file that hands the selection to the program: "Param" in the
// folder of the registry store, which the program's command line reads, renames
// and deletes. One path a line, each ended by CR LF; a path that is not an
// existing file (a folder) is followed by "/*.*" so that it acts as a file mask.
//
// Each start gets a file of its own, so a pick never replaces the selection of
// an earlier start that has not read its file yet: "Param" unless a start that
// is still alive holds it, else the first free "Param.2", "Param.3", ... The
// files are chosen and written under the lock file "Param.lock" beside them.
// A start holds its file by a shared lock on it (flock), taken when the file is
// written and handed to the program on a descriptor of its own, so it lasts
// until the program (and whatever it started) has ended. A file no start holds
// is never to be read: it is removed when the next file is chosen.
#pragma once

#include <string>
#include <vector>

#include "platform/base/atomic_file.hpp"

namespace quarno::shellext {

std::string ParamFileText(const std::vector<std::string>& paths);

class ParamFile {
 public:
  // Chooses and writes the file in one piece (a reader never sees a part of
  // it). Raises quarno::Exception with a message naming the file when it
  // cannot be written. The folder's lock is held until destruction: the start
  // is made meanwhile, so no other pick looks at the file before its program
  // holds it.
  explicit ParamFile(const std::vector<std::string>& paths);
  ~ParamFile();
  ParamFile(const ParamFile&) = delete;
  ParamFile& operator=(const ParamFile&) = delete;

  // "Param" or "Param.N", in the folder of the registry store.
  const std::string& Name() const { return name_; }
  // By it the program started for this file knows it from any other:
  // "DEVICE:INODE:SECONDS.NANOSECONDS" of its last change (each write makes a
  // new file).
  const std::string& Mark() const { return mark_; }
  // The descriptor that holds the file, for the program to inherit.
  int Hold() const { return hold_; }

  // The program did not start: the file goes, so that no later start sees it.
  void Remove();

 private:
  FileLock lock_;
  std::string name_;
  std::string path_;
  std::string mark_;
  int hold_ = -1;
};

}  // namespace quarno::shellext
