#include "platform/base/file_find.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/file_masks.hpp"
#include "platform/base/files.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

struct FindState {
  FindState() = default;
  ~FindState() {
    if (folder_fd >= 0) ::close(folder_fd);
  }
  FindState(const FindState&) = delete;
  FindState& operator=(const FindState&) = delete;

  std::string folder;              // with a trailing '/', or "" for the current folder
  // The folder, held open: its entries are looked at by name in it, so a folder
  // deeper than a path can name at once is searched as any other.
  int folder_fd = -1;
  std::vector<std::string> names;  // matching names, in order
  size_t next = 0;
  int exclude = 0;                 // attribute bits that reject an entry
};

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;
TSearchRec::TSearchRec(TSearchRec&&) noexcept = default;
TSearchRec& TSearchRec::operator=(TSearchRec&&) noexcept = default;

namespace {

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names that differ only in case: a fixed order
}

// Fills rec from the next entry that passes the attribute filter; ENOENT at
// the end. Entries that vanished since the folder was read are skipped.
int NextMatch(TSearchRec& rec) {
  FindState& s = *rec.state;
  while (s.next < s.names.size()) {
    const std::string& name = s.names[s.next++];
    struct stat st;
    bool broken = false;
    if (::fstatat(s.folder_fd, name.c_str(), &st, 0) != 0) {
      if (::fstatat(s.folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      broken = true;
    }
    // One look at the entry serves its attributes too.
    int attr = FileAttrOf(name, st);
    if (broken) attr &= ~faArchive;
    if (name == "." || name == "..") attr &= ~faHidden;
    if (attr & s.exclude) continue;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = S_ISDIR(st.st_mode) || broken ? 0 : static_cast<int64_t>(st.st_size);
    rec.Time = UnixTimeToDosDateTime(static_cast<int64_t>(st.st_mtime));
    rec.Device = static_cast<uint64_t>(st.st_dev);
    rec.Inode = static_cast<uint64_t>(st.st_ino);
    rec.Mode = static_cast<uint32_t>(st.st_mode);
    rec.Owner = static_cast<uint32_t>(st.st_uid);
    return 0;
  }
  return ENOENT;
}

}  // namespace

int FindFirst(const std::string& path_mask, int attr, TSearchRec& rec) {
  FindClose(rec);
  auto state = std::make_unique<FindState>();
  state->folder = ExtractFilePath(path_mask);
  std::string mask = ExtractFileName(path_mask);
  // As the class library: hidden, system and folder entries only when asked.
  state->exclude = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  if (path_mask.find('\0') != std::string::npos) return ENOENT;
  state->folder_fd = OpenLongPath(state->folder.empty() ? "." : state->folder,
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->folder_fd < 0) return errno;
  const int listing_fd = ::fcntl(state->folder_fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (!dir) {
    const int error = errno;
    if (listing_fd >= 0) ::close(listing_fd);
    return error;
  }
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (MatchesFindMask(name, mask)) state->names.push_back(std::move(name));
  }
  int error = errno;
  ::closedir(dir);
  if (error) return error;
  std::sort(state->names.begin(), state->names.end(), LessIgnoringCase);
  rec.state = std::move(state);
  int rc = NextMatch(rec);
  if (rc != 0) FindClose(rec);
  return rc;
}

int FindNext(TSearchRec& rec) {
  if (!rec.state) return ENOENT;
  return NextMatch(rec);
}

void FindClose(TSearchRec& rec) { rec.state.reset(); }

}  // namespace quarno
