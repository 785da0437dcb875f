#include "platform/base/file_find.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/file_masks.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

struct FindState {
  std::string folder;              // with a trailing '/', or "" for the current folder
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
    std::string full = s.folder + name;
    struct stat st;
    bool broken = false;
    if (::stat(full.c_str(), &st) != 0) {
      if (::lstat(full.c_str(), &st) != 0) continue;
      broken = true;
    }
    // One look at the entry serves its attributes too.
    int attr = FileAttrOf(full, st);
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
  DIR* dir = ::opendir(state->folder.empty() ? "." : state->folder.c_str());
  if (!dir) return errno;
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
