// The "DLLs Version" page of the about box: where each library the program
// can use is installed and in which version.
#pragma once

#include <string>
#include <vector>

namespace quarno {

struct TLibraryRow {
  std::string name;     // as the program knows it ("unlha32.dll")
  std::string size;     // bytes, grouped by thousands
  std::string version;  // "<Unknown>" when the file names none
  std::string folder;   // where it was found
};

// The three places searched, in order. The program folder keeps its trailing
// '/'; the other two are shown without one.
struct TLibraryPlaces {
  std::string program_folder;
  std::string system_folder;
  std::string windows_folder;
};

// The library folder, the system's library folder and the program's data
// folder.
TLibraryPlaces DefaultLibraryPlaces();

// The names the box lists, in its order.
const std::vector<std::string>& AboutLibraryNames();

// One row for every place where the library's file exists.
void AddFileVersionRows(const std::string& name, const TLibraryPlaces& places,
                        std::vector<TLibraryRow>& rows);

// The version a library file carries: the text after ".so." in the name of
// the file it resolves to ("libz.so.1.2.13" gives "1.2.13"), else "<Unknown>".
std::string GetFileProductVersion(const std::string& path);

}  // namespace quarno
