// The writable archive types the add, batch-add, conversion and merge dialogs
// offer, in list order, with the extension each entry gives the target name.
#pragma once

#include <string>

#include <QStringList>

namespace quarno {

inline constexpr int kWritableTypeCount = 10;

// The open-dialog filters the dialogs share: every archive kind the program
// reads, and zips with their self-extracting form.
extern const char* const kReadableArchivesFilter;
inline constexpr const char* kZipArchivesFilter = "Zip Archives (*.zip;*.exe)|*.zip;*.exe";

// "ZIP Archive (*.zip)", ... as the add and batch-add dialogs show them.
QStringList AddTypeNames();
// The conversion and merge dialogs' longer names of the same ten types.
QStringList ConvertTypeNames();
// ".zip" for entry 0 and any entry out of range, ".cab", ".lzh", ".rs", ".yz1",
// ".gza", ".bza", ".tgz", ".tbz", ".tar" for 1 to 9.
std::string TypeExtension(int index);
// The name with its extension replaced (or added); "" stays "".
std::string WithExtension(const std::string& name, const std::string& extension);

}  // namespace quarno
