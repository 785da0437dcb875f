// The engine's whole member list as the last listing left it, which the name
// filter narrows the shown list from. Until a filter narrows the shown list the
// two are the same members, so this one is the shown list itself rather than a
// copy (a copy of 100,000 members costs about 24 MB and a pass through them
// all); the first filter takes the whole list over before it narrows the shown
// one. Read it like a vector: list[i], size().
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/engine_records.hpp"

namespace quarno {

class TFullMemberList {
 public:
  explicit TFullMemberList(const std::vector<ContentType>& shown) : shown_(&shown) {}
  TFullMemberList(const TFullMemberList&) = delete;
  TFullMemberList& operator=(const TFullMemberList&) = delete;

  // A list of its own (set by the filter, and by tests that lay one out).
  TFullMemberList& operator=(std::vector<ContentType> members) {
    own_ = std::move(members);
    owns_ = true;
    return *this;
  }

  const std::vector<ContentType>& Members() const { return owns_ ? own_ : *shown_; }
  const ContentType& operator[](std::size_t index) const { return Members()[index]; }
  std::size_t size() const { return Members().size(); }
  bool empty() const { return Members().empty(); }

  // After a listing: the shown list is the whole list again.
  void ShareShown() {
    owns_ = false;
    std::vector<ContentType>().swap(own_);
  }
  // Whether this list is the shown list itself.
  bool SharesShown() const { return !owns_; }
  // Takes the shown list over as the whole list, before the shown one is
  // replaced by a narrower one; the members come back unselected, as the
  // listing left them.
  void TakeOver(std::vector<ContentType>&& shown) {
    own_ = std::move(shown);
    owns_ = true;
    for (ContentType& member : own_) member.Selected = false;
  }

 private:
  const std::vector<ContentType>* shown_;
  std::vector<ContentType> own_;
  bool owns_ = false;
};

}  // namespace quarno
