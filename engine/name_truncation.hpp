// Short (8.3) member names: the truncation rules, a maker that keeps the short
// names of one archive unique, renaming members, and renaming every member of an
// archive to its short name.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/support_type.hpp"

namespace quarno {

class TArkDir;

// The name cut to 8.3: a base longer than 8 characters becomes its first
// 8 - length("~" + counter) characters + "~" + counter; an extension longer
// than 3 keeps its first 3. A folder part in front ('\'-separated) stays as it
// is; a leading '\' is removed. Names that fit come back unchanged (trimmed).
std::string Truncate83(const std::string& name, int counter);
// Truncate83 with counter 1 on every '\'-separated component.
std::string Truncate83Path(const std::string& path);

// Makes 8.3 names that stay unique within one archive: a name that needs
// cutting gets the lowest counter whose result is taken by no other name in
// the same folder, and every member of one long folder lands in the same short
// folder. Names are compared without regard to case.
class T83NameMaker {
 public:
  // Keeps a name that exists already (and its folders) from being made.
  void Reserve(const std::string& full_name);
  // The short name for a member's full name ('\'-separated).
  std::string Make(const std::string& full_name);

 private:
  std::string MakeComponent(const std::string& parent, const std::string& component);

  std::set<std::string> used_;                     // upper-cased full names
  std::map<std::string, std::string> folders_;     // upper-cased long -> short, trailing '\'
};

// Renames one member inside archive archive_index of the engine; true when done.
using MemberRenamer = std::function<bool(TArkDir& engine, int archive_index,
                                         const std::string& old_name,
                                         const std::string& new_name)>;
// The back-end of a type that can rename its members in place registers its
// renamer here (an empty one removes it).
void RegisterMemberRenamer(SupportType type, MemberRenamer renamer);
bool CanRenameMembers(SupportType type);

// Renames the member old_name of archive 0 to new_name through the renamer of
// its type, then lists every archive again. False with a message when the type
// has no renamer or the rename failed.
bool RenameMember(TArkDir& engine, const std::string& old_name, const std::string& new_name);

// Renames every member of the archive to a unique 8.3 name (lower case): in
// place for types with a renamer; for other types that can add and delete,
// members without a folder are extracted, added under the short name and, once
// the add shows in the archive, deleted under the old one. Ends with the
// message "Finished truncated" when every name was truncated; false (with
// messages naming what was not) otherwise.
bool TruncateFileNames(TArkDir& engine, const std::string& archive);

}  // namespace quarno
