/*
 * Holds the tables that tie a type's place in the dialogs' lists to its display name and its
 * extension. The index is the only link between the three lists, so a new or moved type must take
 * the same place in each, and kWritableTypeCount must match.
 */
#include "app/dialogs/archive_types.hpp"

#include "platform/base/paths.hpp"

namespace quarno {

// Label and patterns alternate, parted by "|"; the patterns of one label are parted by ";".
const char* const kReadableArchivesFilter =
    "All supported archives|*.zip;*.jar;*.pk3;*.wsz;*.wmz;*.exe;*.rar;*.cab;*.arj;*.lzh;*.lha;"
    "*.lzs;*.tar;*.tgz;*.gz;*.z;*.taz;*.tz;*.bz2;*.bz;*.tbz;*.tb2;*.tbz2;*.ace;*.gza;*.bza;*.rs;"
    "*.czip;*.yz1;*.uue;*.uu;*.enc;*.xxe;*.b64;*.pak;*.wad;*.arc;*.deb;*.rpm;*.cpio;*.a;*.lib|"
    "All files|*";

QStringList AddTypeNames() {
  return {"ZIP Archive (*.zip)",
          "Cabinet Archive (*.cab)",
          "LHA Archive (*.lzh)",
          "ReSource Archive (*.rs)",
          "Yamazaki Zipper Archive (*.yz1)",
          "GZA Archive (*.gza)",
          "BZA Archive (*.bza)",
          "(Tar) GZip Archive (*.tgz)",
          "(Tar) BZip2 Archive (*.tbz)",
          "Tar Archive (*.tar)"};
}

QStringList ConvertTypeNames() {
  return {"ZIP Archive (*.zip;*.jar;*.pk3;*.wsz;*.wmz)",
          "Cabinet Archive (*.cab)",
          "LHA Archive (*.lzh)",
          "ReSource Archive (*.rs)",
          "Yamazaki Zipper Archive (*.yz1)",
          "GZA Archive (*.gza)",
          "BZA Archive (*.bza)",
          "(Tar) GZip Archive (*.tgz,*.tar.gz)",
          "(Tar) BZip2 Archive (*.tbz;*.tb2;*.tbz2;*.tar.bz2)",
          "Tar Archive (*.tar)"};
}

std::string TypeExtension(int index) {
  static const char* const kExtensions[kWritableTypeCount] = {
      ".zip", ".cab", ".lzh", ".rs", ".yz1", ".gza", ".bza", ".tgz", ".tbz", ".tar"};
  // The range check also covers -1, the index of a list without a selection.
  return index >= 0 && index < kWritableTypeCount ? kExtensions[index] : ".zip";
}

std::string WithExtension(const std::string& name, const std::string& extension) {
  // Without this check an empty name could turn into a bare ".zip", which would look like a name
  // the user had typed.
  if (name.empty()) return name;
  return ChangeFileExt(name, extension);
}

}  // namespace quarno
