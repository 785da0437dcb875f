// The engine's member list as it stood before a command lists the archive
// again, put back when that listing is stopped part-way: the members read
// before the stop are no list of the archive, and the window keeps showing the
// one it had.
#pragma once

#include <vector>

#include "engine/engine_records.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TArkDir;

class TKeptMemberList {
 public:
  explicit TKeptMemberList(const TArkDir& engine);
  void PutBack(TArkDir& engine) const;

 private:
  std::vector<ContentType> contents_;
  int count_ = 0;
  // The whole list a filter narrowed the shown one from; empty while they are one.
  bool full_of_its_own_ = false;
  std::vector<ContentType> full_;
  int full_count_ = 0;
  TStringList folders_;
};

}  // namespace quarno
