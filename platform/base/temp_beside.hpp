// The files a job writes beside its target before renaming them into place.
// Their names are visible and plainly ours ("x.zip.quarno-HOST-PID-RAND.tmp"):
// a user who finds one left by a run that was killed knows where it came from,
// and the next run on the same target removes it, since the process id (with
// the host, for shared folders) tells whether the run that made it still lives.
// A target whose name leaves no room for our fields lends only its start and a
// mark from its whole name ("NAME~1a2b3c4d.quarno-HOST-PID-RAND.tmp"), the
// same for every run, so the sweep still finds them.
#pragma once

#include <string>

namespace quarno {

// A name for such a file, not yet made: for tools that make the file themselves
// (another library may add a suffix of its own after it; the sweep takes that
// along).
std::string TempNameBeside(const std::string& target);

// Creates a new empty file beside `target` (beside the file it names, when it
// is a symbolic link: the copy replaces that file, and the link stays), with
// `mode` less the umask, and opens it for reading and writing. Returns the descriptor and sets `path`; -1
// with errno on failure.
int CreateTempBeside(const std::string& target, std::string& path, unsigned mode = 0600);

// Removes the temp files (and links) beside `target` (or the file it names
// through links) that runs of ours on this host left when they died. Files of live runs, of other hosts and anything else
// are kept.
// Returns how many were removed.
int SweepStaleTempsBeside(const std::string& target);

// Removes every temp file (and link) of ours in `folder`, whatever its target,
// that a run on this host left when it died: an extraction writes a member's
// file beside its target under such a name, and the next one into the folder
// does not know which names a killed run had in hand. Files of live runs, of
// other hosts and anything else are kept. Returns how many were removed.
int SweepStaleTempsIn(const std::string& folder);

// The mark of this run in the names of its temp files and folders, "HOST-PID"
// (the host's name with no '/' or '-' in it).
std::string RunMark();
// Whether `fields` ("HOST-PID-RAND", what follows our prefix in a temp name)
// tell a run of ours on this host that has ended: what it left may go.
bool MadeByEndedRun(const std::string& fields);

}  // namespace quarno
