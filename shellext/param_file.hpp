// The parameter file that hands the selection to the program: "Param" in the
// folder of the registry store, which the program's command line reads, renames
// and deletes. One path a line, each ended by CR LF; a path that is not an
// existing file (a folder) is followed by "/*.*" so that it acts as a file mask.
#pragma once

#include <string>
#include <vector>

namespace quarno::shellext {

std::string ParamFilePath();

std::string ParamFileText(const std::vector<std::string>& paths);

// Writes the file in one piece (a reader never sees a part of it) and returns
// its mark, by which the program started for it knows it from any other
// "Param": "DEVICE:INODE:SECONDS.NANOSECONDS" of its last change (each write
// makes a new file). Raises quarno::Exception with a message naming the file
// when it cannot be written.
std::string WriteParamFile(const std::vector<std::string>& paths);

// Removes the file again when the program it was meant for did not start.
void RemoveParamFile();

}  // namespace quarno::shellext
