/*
 * Spots a file that changes under its reader by comparing two fstat results from the same
 * descriptor with the bytes read. When either fstat fails, no change is reported.
 */
#include "platform/base/read_while_changing.hpp"

#include <sys/stat.h>

namespace quarno {
namespace {

int64_t ModifiedNs(const struct stat& info) {
  return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

OpenFileStamp StampOpenFile(int fd) {
  OpenFileStamp stamp;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return stamp;
  stamp.known = true;
  stamp.size = uint64_t(info.st_size);
  stamp.modified_ns = ModifiedNs(info);
  return stamp;
}

bool ChangedWhileRead(int fd, const OpenFileStamp& at_open, uint64_t read) {
  if (!at_open.known) return false;
  const OpenFileStamp now = StampOpenFile(fd);
  if (!now.known) return false;
  // Opened at 100 bytes, 120 read: true, whatever the size is now.
  return at_open.size != read || now.size != read || now.modified_ns != at_open.modified_ns;
}

std::string ChangedWhileAddedText(const std::string& name) {
  return name + " changed while it was added; it is stored as read";
}

}  // namespace quarno
