// The folders chosen last in the folder dialogs: at most five, most recent
// first, kept as "F0".."F4" in the section "Folders" of "Software\Quarno".
#pragma once

#include <string>
#include <vector>

namespace quarno {

inline constexpr size_t kFolderHistoryLimit = 5;

std::vector<std::string> LoadFolderHistory();
void SaveFolderHistory(const std::vector<std::string>& folders);
// Puts the folder on top, dropping an older copy and entries beyond the fifth.
void PushFolder(std::vector<std::string>& folders, const std::string& folder);

}  // namespace quarno
