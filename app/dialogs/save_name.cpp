/*
 * Works out the file name a save dialog returns. The filter string is split into one extension per
 * entry, and the position in that list is the entry number used by both FilterEntryOf and
 * SavedName.
 */
#include "app/dialogs/save_name.hpp"

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

std::vector<std::string> FilterExtensions(const std::string& filter) {
  std::vector<std::string> extensions;
  size_t from = 0;
  // Entries are "shown|patterns" pairs; only the patterns matter here.
  while (from <= filter.size()) {
    // For "Zip|*.zip|All|*" the first pass finds the bars at 3 and 9 and takes "*.zip", giving
    // ".zip". The second starts at 10, takes "*" and gives "".
    const size_t shown_end = filter.find('|', from);
    if (shown_end == std::string::npos) break;
    const size_t patterns_end = std::min(filter.find('|', shown_end + 1), filter.size());
    const std::string patterns = filter.substr(shown_end + 1, patterns_end - shown_end - 1);
    const std::string first = patterns.substr(0, patterns.find(';'));
    const bool plain = first.size() > 2 && first.compare(0, 2, "*.") == 0 &&
                       first.find_first_of("*?", 2) == std::string::npos;
    // An entry without a usable extension still gets its slot, or later entries would shift.
    extensions.push_back(plain ? first.substr(1) : std::string());
    from = patterns_end + 1;
  }
  return extensions;
}

int FilterEntryOf(const std::string& filter, const std::string& extension) {
  const std::vector<std::string> extensions = FilterExtensions(filter);
  for (size_t i = 0; i < extensions.size(); ++i) {
    // Blank extensions are skipped, so an empty argument never matches an "All files" entry.
    if (!extensions[i].empty() && SameText(extensions[i], extension)) return static_cast<int>(i);
  }
  return -1;
}

std::string SavedName(const FileDialogRequest& request, const std::string& typed, int chosen_entry) {
  if (typed.empty() || request.kind != FileDialogKind::kSave) return typed;
  const std::string extension = ExtractFileExt(typed);
  // "name." says nothing of a type either.
  if (extension.size() > 1 && (!request.names_type || request.names_type(extension))) return typed;
  const std::vector<std::string> extensions = FilterExtensions(request.filter);
  std::string added = chosen_entry >= 0 && chosen_entry < static_cast<int>(extensions.size())
                          ? extensions[static_cast<size_t>(chosen_entry)]
                          : std::string();
  if (added.empty()) added = request.default_ext;
  if (added.empty()) return typed;
  // The trailing dot goes first: "notes." with ".zip" becomes "notes.zip", not "notes..zip".
  std::string name = typed;
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name + added;
}

}  // namespace quarno
