// An external-archiver definition that drives the real unzip: its "-l" listing
// (a header of three lines, two summary lines at the end, the name from
// column 31 on) and its extraction. Folder lines ("sub/") stand in the listing
// as zip -r writes them.
#pragma once

#include <string>

namespace quarno::testing {

inline std::string UnzipDefinition(const std::string& unzip) {
  return "[Features]\nLIST=1\nEXTRACT=1\n"
         "[Commands]\nLIST=%EXEPATH% -l %ARCHIVE-NAME%%ARCHIVE-EXT%\n"
         "EXTRACT=%EXEPATH% -o %ARCHIVE-NAME%%ARCHIVE-EXT% %FILE2EXTR% -d %EXTRACTTO%\n"
         "[Paths]\nEXEPATH=" + unzip + "\n"
         "[List]\nLINESTART=3\nLINESTOP=-2\nFILENAME-START=31\nFILENAME-STOP=1000\n"
         "FILESIZE-START=1\nFILESIZE-STOP=10\n";
}

}  // namespace quarno::testing
