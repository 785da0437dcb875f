// Small helpers the wrapper classes share.
#pragma once

#include <string>

#include "platform/libs/tar32/archiver_abi.hpp"

namespace quarno {

// The archive name as a command line carries it: a relative name that starts with
// "-" is made absolute so that it cannot read as a switch.
std::string CommandArchiveName(const std::string& archive);
// Calls a command entry with the output buffer (none when it is empty).
int RunCommandEntry(ArcCommandFunc entry, ArcWindow window, const std::string& command,
                    std::string& output);
// The self-extractor's name: the archive's with the extension replaced, in the folder
// when one is given.
std::string SfxOutputName(const std::string& archive, const std::string& folder,
                          const std::string& extension);
// Whether the library opens the file with the probe mode (closing it again).
bool OpensForProbe(ArcOpenArchiveFunc open, ArcCloseArchiveFunc close,
                   const std::string& file_name);
// Writes the self-extractor: the stub, the archive after it, then the tail. Raises
// EArchiver "Cannot write the self-extractor <sfx>: <reason>." when a file cannot be
// read or the output cannot be written (and then leaves no part of it).
void WriteSelfExtractor(const std::string& stub, const std::string& archive,
                        const std::string& sfx, const std::string& tail = {});

}  // namespace quarno
