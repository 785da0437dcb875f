// Writing a member's file into place. Its bytes go to a file of ours beside the
// target, named as temp_beside.hpp names them ("NAME.quarno-HOST-PID-RAND.tmp"),
// and it takes the member's name only once it is whole and checked: a run that
// is killed, or fails half way, never leaves a file under the member's name
// that looks whole and is not. What a killed run left is removed by the next
// extraction that writes into the folder (only what runs that ended left).
//
// One extraction run (one archive, or one call of a back-end) holds one
// TExtractionRun: it sweeps each folder the first time it writes there, and
// knows the files it put in place, so that no member of the run lands on a file
// another member of it wrote.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace quarno {

class TExtractionRun {
 public:
  // Sweeps the folder of stale files of ours, once per run.
  void EnterFolder(const std::string& folder);
  // The file now at `target` is one this run put there, for `member`.
  void Remember(const std::string& target, const std::string& member);
  // The member whose file this run put where `target` leads (links followed),
  // else "".
  std::string OwnFileAt(const std::string& target) const;

 private:
  std::set<std::string> swept_;
  std::map<std::pair<dev_t, ino_t>, std::string> placed_;
};

// One member's file on its way into place. Not placed, it goes when this does.
class TExtractedFile {
 public:
  explicit TExtractedFile(TExtractionRun* run = nullptr) : run_(run) {}
  ~TExtractedFile() { Discard(); }
  TExtractedFile(const TExtractedFile&) = delete;
  TExtractedFile& operator=(const TExtractedFile&) = delete;

  // Creates the file of ours beside `target` (not through a link), open for
  // reading and writing, with `mode` less the umask. False with errno set.
  bool Create(const std::string& target, unsigned mode = 0666);
  // Only a free name beside `target`, for a writer that makes the file itself;
  // whatever it made there goes unless placed.
  const std::string& NameBeside(const std::string& target);
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Closes the file and gives it the target's name: over what is there when
  // `replace`, else failing with EEXIST when the name is taken. False with
  // errno set; the file of ours is gone then.
  bool Place(bool replace);
  // Closes and removes the file of ours (nothing when placed).
  void Discard();

 private:
  void Begin(const std::string& target);

  TExtractionRun* run_;
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

// Puts a whole file unpacked elsewhere at `target`: renamed when it can be,
// otherwise copied to a file of ours beside the target and placed. `replace` as
// for Place; the source goes once the target holds it. False with errno set.
bool MoveExtractedFile(const std::string& from, const std::string& target, bool replace,
                       TExtractionRun* run = nullptr);

}  // namespace quarno
