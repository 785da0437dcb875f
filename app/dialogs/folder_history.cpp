/*
 * Keeps the list of recently used folders between runs in the settings store, while callers hold
 * the working copy in a vector. Loading fills that vector, pushing changes only the vector, and
 * saving writes it back, so a pushed folder lasts only if a save follows.
 */
#include "app/dialogs/folder_history.hpp"

#include <algorithm>

#include "platform/base/exceptions.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {
namespace {

constexpr const char* kSection = "Folders";

}  // namespace

std::vector<std::string> LoadFolderHistory() {
  std::vector<std::string> folders;
  try {
    TRegIniFile ini("Software\\Quarno");
    TStringList lines;
    ini.ReadSectionValues(kSection, lines);
    for (int i = 0; i < lines.Count() && folders.size() < kFolderHistoryLimit; ++i) {
      const std::string& line = lines[i];
      const size_t equals = line.find('=');
      // Cuts at the first '=', so "F0=/data/a=b/" gives "/data/a=b/" whole.
      const std::string folder = equals == std::string::npos ? line : line.substr(equals + 1);
      if (!folder.empty()) folders.push_back(folder);
    }
  } catch (const Exception&) {
    // An unreadable store starts an empty history; the dialog still works.
  }
  return folders;
}

void SaveFolderHistory(const std::vector<std::string>& folders) {
  try {
    TRegIniFile ini("Software\\Quarno");
    // Without the erase, saving two folders over five would leave F2 to F4 to return at the next
    // load.
    ini.EraseSection(kSection);
    for (size_t i = 0; i < folders.size() && i < kFolderHistoryLimit; ++i) {
      ini.WriteString(kSection, "F" + std::to_string(i), folders[i]);
    }
  } catch (const Exception&) {
    // Losing the history is no reason to stop the extraction that follows.
  }
}

void PushFolder(std::vector<std::string>& folders, const std::string& folder) {
  // The match is exact text: "/a" and "/a/" would count as two folders.
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  folders.insert(folders.begin(), folder);
  if (folders.size() > kFolderHistoryLimit) folders.resize(kFolderHistoryLimit);
}

}  // namespace quarno
