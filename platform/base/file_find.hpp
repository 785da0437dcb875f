// Folder search of the class library: FindFirst / FindNext / FindClose over
// one folder with a name mask and an attribute filter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quarno {

struct FindState;  // private to file_find.cpp

struct TSearchRec {
  int32_t Time = 0;   // modification time as a DOS date-time (local time)
  int64_t Size = 0;
  int Attr = 0;       // faXxx bits (files.hpp)
  std::string Name;   // bytes as the file system holds them
  // Which file it is (of the link's target, as the other fields): lets a caller
  // tell a file it must skip without asking the system again.
  uint64_t Device = 0;
  uint64_t Inode = 0;
  // Its mode bits and owner, for the same reason (MayRead).
  uint32_t Mode = 0;
  uint32_t Owner = 0;

  TSearchRec();
  ~TSearchRec();
  TSearchRec(TSearchRec&&) noexcept;
  TSearchRec& operator=(TSearchRec&&) noexcept;

  std::unique_ptr<FindState> state;
};

// path_mask is a folder path plus a mask ("/x/y/*.txt"); a mask without a
// folder searches the current folder. Plain files always match; faHidden,
// faSysFile and faDirectory entries only when attr asks for them (faAnyFile
// asks for all). "." and ".." are reported like other folders when they match
// ("*" does). Names come in case-insensitive name order. Returns 0 and fills
// rec with the first match, or an OS error number (ENOENT when nothing
// matches or the folder is missing, EACCES when it cannot be read).
int FindFirst(const std::string& path_mask, int attr, TSearchRec& rec);
// The next match: 0, or ENOENT when there are no more.
int FindNext(TSearchRec& rec);
// Releases the search; rec keeps its last values.
void FindClose(TSearchRec& rec);

}  // namespace quarno
