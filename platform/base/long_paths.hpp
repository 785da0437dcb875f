// Paths of any length. The system takes at most PATH_MAX bytes of path at once;
// a longer one (a file deep in a tree) is reached folder by folder, each stretch
// opened relative to the folder before it, so a deep tree can be walked and read
// as any other.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace quarno {

// open(2) of a path of any length: a file descriptor, or -1 with errno set.
int OpenLongPath(const std::string& path, int flags, mode_t mode = 0);

// fstatat(2) of a path of any length (AT_SYMLINK_NOFOLLOW in at_flags for the
// link itself): 0, or -1 with errno set.
int StatLongPath(const std::string& path, struct stat& info, int at_flags = 0);

// access(2) of a path of any length: 0, or -1 with errno set.
int AccessLongPath(const std::string& path, int mode);

}  // namespace quarno
