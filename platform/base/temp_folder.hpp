// Temp names. Everything temporary lives under one private base folder per
// process, made with mkdtemp (mode 0700) under $TMPDIR or /tmp, so no name is
// ever predictable in a shared folder.
#pragma once

#include <string>

namespace quarno {

// The private base, made on first use; with a trailing '/'. Raises EInOutError
// when it cannot be made.
std::string PrivateTempBase();
// Removes the base and everything in it (the program calls this on shut-down).
// When the process exits, a base that holds only empty folders is removed too.
void RemovePrivateTempBase();
// The base is named after the run ("quarno-HOST-PID-RAND"); making one removes
// the bases that runs of ours left when they were killed. A run that hands its
// files to a program that outlives it keeps its base from that sweep with this.
void KeepPrivateTempBase();

// A new, empty folder with a unique name (prefix + random part) inside parent
// (default: the private base); trailing '/'. Raises EInOutError on failure.
std::string CreateUniqueTempFolder(const std::string& prefix,
                                   const std::string& parent = {});
// Creates a new empty file with a unique name (prefix + random part) in
// folder (default: the private base) and returns its name. Raises
// EInOutError on failure.
std::string CreateTempFileName(const std::string& prefix,
                               const std::string& folder = {});

// Deletes folder and everything in it. Refuses (false, nothing touched) when
// folder is not strictly inside base. Links inside are removed, never
// followed. True when the folder is gone afterwards.
bool RemoveFolderTree(const std::string& folder, const std::string& base);

}  // namespace quarno
