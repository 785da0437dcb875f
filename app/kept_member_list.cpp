/*
 * Copies the engine's shown members, full list, counts and folders when constructed, and PutBack
 * assigns them back, leaving the copy intact.
 */
#include "app/kept_member_list.hpp"

#include "engine/ark_dir.hpp"

namespace quarno {

TKeptMemberList::TKeptMemberList(const TArkDir& engine)
    : contents_(engine.Contents),
      count_(engine.ContentCount),
      full_of_its_own_(!engine.FullContents.SharesShown()),
      full_count_(engine.FullContentCount),
      folders_(engine.FolderList) {
  if (full_of_its_own_) full_ = engine.FullContents.Members();
}

void TKeptMemberList::PutBack(TArkDir& engine) const {
  engine.Contents = contents_;
  engine.ContentCount = count_;
  if (full_of_its_own_) {
    engine.FullContents = full_;
  } else {
    // No second copy was kept: the full list was one with the shown list.
    engine.FullContents.ShareShown();
  }
  engine.FullContentCount = full_count_;
  engine.FolderList = folders_;
}

}  // namespace quarno
