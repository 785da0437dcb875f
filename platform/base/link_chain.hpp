// The file a name leads to through symbolic links. A job that rewrites an
// archive reached through a link replaces the file the link names: the link
// stays, and every writer of that file, whatever name it came by, takes the
// same lock.
#pragma once

#include <string>

namespace quarno {

// `path` with its last part followed through every symbolic link it is (a
// relative link's text is taken from the link's folder): the name of the first
// thing that is no link, which need not exist (a dangling link leads to the
// file it would make). The folders on the way are kept as they are written.
// `path` itself when it is no link, or when the chain does not end (a loop, or
// more links than the system follows).
std::string FileBehindLinks(const std::string& path);

// The text of the symbolic link `path`; empty when it is no link (or its text
// cannot be read).
std::string LinkText(const std::string& path);

}  // namespace quarno
