// The lock a run holds on an archive while it rewrites it: from reading the old
// archive to renaming the new one into place. Two runs that update one archive
// at once would each build their copy from the same old archive, and the second
// rename would throw the first run's members away.
//
// The lock is an flock on a file of ours beside the archive ("x.zip.quarno-lock")
// and so belongs to the archive's name, not to the file that has it now: the
// archive may not exist yet, and every rewrite replaces it with another file.
// An archive reached through symbolic links is locked (and rewritten) as the
// file the links lead to. The system drops the lock when its run dies, so a
// lock file a killed run left never blocks anybody; the run that holds the lock
// removes the file when it lets go. Where no lock file can be made (a folder
// nobody may write, a read-only file system) the archive cannot be rewritten
// either: the run goes on unlocked and its write fails with its own reason.
// Where something else holds the lock's name (a folder, a pipe, a link, a file
// another user keeps to himself) the run is refused: it must not change the
// archive unlocked.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace quarno {

// The name of the lock file of an archive: beside the file its name leads to
// through links, named after it (a start of the name and a mark from the whole
// of it where the name leaves no room for the ending).
std::string ArchiveLockName(const std::string& archive);

// How long a run waits for another one to finish with an archive:
// QUARNO_LOCK_WAIT_SECONDS when it holds a number of seconds (0: not at all),
// else one minute.
std::chrono::milliseconds ArchiveLockWait();

class TArchiveLock {
 public:
  enum class Outcome {
    kHeld,       // the lock is ours
    kUnlockable, // no lock file can be made there; nothing is held
    kRefused,    // something that is no lock file of ours has its name (Refusal says
                 // what); nothing is held
    kBusy,       // another run kept it for the whole wait
    kStopped,    // the caller gave up waiting
  };

  TArchiveLock() = default;
  ~TArchiveLock() { Release(); }
  TArchiveLock(TArchiveLock&& other) noexcept : key_(std::move(other.key_)) { other.key_.clear(); }
  TArchiveLock& operator=(TArchiveLock&& other) noexcept;
  TArchiveLock(const TArchiveLock&) = delete;
  TArchiveLock& operator=(const TArchiveLock&) = delete;

  // Takes the lock on the archive's name, waiting at most `wait` while another
  // run (or another thread) holds it. `still_waiting` (when given) is called
  // between looks, first once before the first pause; false from it stops the
  // wait. A thread that holds the lock already takes it again at once (each
  // Acquire is undone by its own Release).
  Outcome Acquire(const std::string& archive, std::chrono::milliseconds wait,
                  const std::function<bool()>& still_waiting = {});
  // Lets go (the last holder in the process removes the lock file).
  void Release();
  bool Held() const { return !key_.empty(); }
  // After kRefused: what is wrong with the lock's name ("is a folder, not a
  // lock file").
  const std::string& Refusal() const { return refusal_; }

 private:
  std::string key_;  // the lock file's absolute name while held
  std::string refusal_;
};

}  // namespace quarno
