// TArkDir: marking members and filtering the member list.
#include <algorithm>

#include "engine/ark_dir.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// Every operation ends by clearing the marks, mostly of a list that has none
// (a fresh listing): a member is written only when its mark changes, so a big
// list is only read, not dirtied through.
void TArkDir::SelectAll() {
  for (int i = 0; i < ContentCount; ++i) {
    if (!Contents[i].Selected) Contents[i].Selected = true;
  }
}

void TArkDir::SelectNone() {
  for (int i = 0; i < ContentCount; ++i) {
    if (Contents[i].Selected) Contents[i].Selected = false;
  }
}

void TArkDir::SelectByName(const std::string& full_name, const std::string& archive_name) {
  const std::string name = MemberExtractName(full_name);
  const std::string path = full_name.substr(0, full_name.size() - name.size());
  for (int i = 0; i < ContentCount; ++i) {
    ContentType& member = Contents[i];
    if (member.Name == name && member.Archive == archive_name && member.Path == path) {
      member.Selected = true;
    }
  }
}

void TArkDir::SelectByIndex(const std::vector<int>& indexes) {
  for (int i : indexes) {
    if (i >= 0 && i < ContentCount && !Contents[i].Selected) Contents[i].Selected = true;
  }
}

void TArkDir::SelectByMask(const std::string& mask, const std::string& archive_name) {
  if (ArchiveCount <= 0) return;
  for (int i = 0; i < ContentCount; ++i) {
    ContentType& member = Contents[i];
    if ((archive_name.empty() || member.Archive == archive_name) &&
        MatchesMask(member.Path + member.Name, mask)) {
      member.Selected = true;
    }
  }
}

int TArkDir::SelectedCount() const {
  int count = 0;
  for (int i = 0; i < ContentCount; ++i) count += Contents[i].Selected ? 1 : 0;
  return count;
}

int TArkDir::SelectedCountIn(const std::string& archive_name) const {
  int count = 0;
  for (int i = 0; i < ContentCount; ++i) {
    if (Contents[i].Selected && Contents[i].Archive == archive_name) ++count;
  }
  return count;
}

void TArkDir::FilterByMask(const std::string& mask, bool this_folder_only) {
  const std::string folder = UpperCase(MemberExtractPath(mask));
  // The first filter after a listing takes the whole list over before the
  // shown list is narrowed.
  if (FullContents.SharesShown()) FullContents.TakeOver(std::move(Contents));
  const std::vector<ContentType>& all = FullContents.Members();
  std::vector<ContentType> kept;
  for (int i = std::min(FullContentCount, static_cast<int>(all.size())) - 1; i >= 0; --i) {
    const ContentType& member = all[i];
    if (!MatchesMask(member.Path + member.Name, mask)) continue;
    if (this_folder_only && UpperCase(member.Path.str()) != folder) continue;
    kept.push_back(member);
  }
  ContentCount = static_cast<int>(kept.size());
  if (kept.empty()) kept.resize(1);
  Contents = std::move(kept);
}

void TArkDir::ClearAddFiles() { AddOptions.AddFiles.Clear(); }

}  // namespace quarno
