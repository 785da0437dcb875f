#include "platform/libs/tar32/arc_library_core.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "platform/base/file_masks.hpp"

namespace quarno::arclib {

namespace {

struct HandleTable {
  std::mutex lock;
  std::map<ArcHandle, std::unique_ptr<Listing>> listings;
  ArcHandle next = 1;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

Listing* FindListing(ArcHandle handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.listings.find(handle);
  return it == table.listings.end() ? nullptr : it->second.get();
}

void CopyText(char* field, size_t field_size, const std::string& text) {
  const size_t n = std::min(text.size(), field_size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

std::uint32_t Clamp32(std::uint64_t value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

// ---- listing handles ---------------------------------------------------------------------

ArcHandle OpenListing(const ListFunction& list, const char* path) {
  if (!path) return 0;
  auto listing = std::make_unique<Listing>();
  try {
    if (!list(path, *listing)) return 0;
  } catch (...) {
    return 0;
  }
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  ArcHandle handle = table.next++;
  if (table.next == 0) table.next = 1;
  table.listings[handle] = std::move(listing);
  return handle;
}

namespace {

int NextMatching(Listing& listing, const std::string& wildcard, ArcMemberRecord* record) {
  while (listing.next < listing.members.size()) {
    const MemberInfo& member = listing.members[listing.next++];
    if (wildcard.empty() || wildcard == "*" || wildcard == "*.*" ||
        MatchesMask(member.name, wildcard)) {
      FillMemberRecord(member, *record);
      return 0;
    }
  }
  return listing.error_after;
}

}  // namespace

int FindFirstMember(ArcHandle handle, const char* wildcard, ArcMemberRecord* record) {
  Listing* listing = FindListing(handle);
  if (!listing) return kArcErrorHarcNotOpened;
  if (!record) return kArcErrorNotSearchMode;
  listing->next = 0;
  listing->wildcard = wildcard ? wildcard : "*";
  return NextMatching(*listing, listing->wildcard, record);
}

int FindNextMember(ArcHandle handle, ArcMemberRecord* record) {
  Listing* listing = FindListing(handle);
  if (!listing) return kArcErrorHarcNotOpened;
  if (!record) return kArcErrorNotSearchMode;
  return NextMatching(*listing, listing->wildcard, record);
}

int CloseListing(ArcHandle handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.listings.erase(handle) != 0 ? 0 : kArcErrorHarcNotOpened;
}

void FillMemberRecord(const MemberInfo& member, ArcMemberRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.OriginalSize = Clamp32(member.size);
  record.CompressedSize = Clamp32(member.packed_size);
  record.Crc = member.crc;
  record.Flag = member.encrypted ? 1 : 0;
  record.OsType = 0;
  record.Ratio = member.size == 0
                     ? 0
                     : static_cast<std::uint16_t>(std::min<std::uint64_t>(
                           1000, member.packed_size * 1000 / member.size));
  record.DosDate = static_cast<std::uint16_t>(member.dos_date_time >> 16);
  record.DosTime = static_cast<std::uint16_t>(member.dos_date_time & 0xFFFF);
  CopyText(record.FileName, sizeof record.FileName, member.name);
  CopyText(record.Attribute, sizeof record.Attribute, member.name.ends_with('/') ? "d---" : "----");
  CopyText(record.Method, sizeof record.Method, member.method);
}

// ---- progress -----------------------------------------------------------------------------

bool OwnerWindow::Set(ArcWindow window) {
  if (window == 0) return false;
  window_ = window;
  return true;
}

bool OwnerWindow::Kill(ArcWindow window) {
  if (window_ == 0 || window != window_) return false;
  window_ = 0;
  return true;
}

bool OwnerWindow::Send(int state, ArcExtractingInfo& info) const {
  if (window_ == 0) return false;
  static auto register_message = reinterpret_cast<HostRegisterMessageFunc>(
      dlsym(RTLD_DEFAULT, kHostRegisterMessageSymbol));
  static auto send_message =
      reinterpret_cast<HostSendMessageFunc>(dlsym(RTLD_DEFAULT, kHostSendMessageSymbol));
  if (!register_message || !send_message) return false;
  static const std::uint32_t message = register_message(kArcExtractMessageName);
  return send_message(window_, message, static_cast<std::uintptr_t>(state),
                      reinterpret_cast<std::intptr_t>(&info)) == 1;
}

OwnerWindow& LibraryOwner() {
  static OwnerWindow owner;
  return owner;
}

void FillExtractingInfo(ArcExtractingInfo& info, const std::string& source,
                        const std::string& destination, std::uint64_t size,
                        std::uint64_t written) {
  std::memset(&info, 0, sizeof info);
  info.FileSize = Clamp32(size);
  info.WriteSize = Clamp32(written);
  CopyText(info.SourceFileName, sizeof info.SourceFileName, source);
  CopyText(info.DestFileName, sizeof info.DestFileName, destination);
}

// ---- helpers ---------------------------------------------------------------------------------

void WriteOutput(const std::string& text, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string NormalizeMemberName(const std::string& name) {
  std::string normalized = name;
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  while (normalized.compare(0, 2, "./") == 0) normalized.erase(0, 2);
  return normalized;
}

MemberSelection::MemberSelection(const std::vector<std::string>& wanted,
                                 const std::function<std::vector<std::string>()>& member_names) {
  std::vector<std::string> present;
  bool listed = false;
  for (const std::string& name : wanted) {
    std::string normalized = NormalizeMemberName(name);
    if (normalized.find_first_of("*?") == std::string::npos) {
      exact_.push_back(std::move(normalized));
      continue;
    }
    if (!listed) {
      for (const std::string& member : member_names()) present.push_back(NormalizeMemberName(member));
      listed = true;
    }
    const bool is_member = std::find(present.begin(), present.end(), normalized) != present.end();
    (is_member ? exact_ : masks_).push_back(std::move(normalized));
  }
  std::sort(exact_.begin(), exact_.end());
}

bool MemberSelection::Selects(const std::string& stored_name) const {
  if (Empty()) return true;
  const std::string name = NormalizeMemberName(stored_name);
  if (std::binary_search(exact_.begin(), exact_.end(), name)) return true;
  for (const std::string& mask : masks_) {
    if (MatchesMask(name, mask)) return true;
  }
  return false;
}

bool WriteFileAtomically(const std::string& path, unsigned mode, std::int64_t mtime,
                         const std::function<bool(int fd)>& write, int& error_code) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  static std::mt19937_64 random{std::random_device{}()};
  std::string temp;
  // A name that is free is written in place (a failure removes the part written);
  // an existing file is replaced only by a complete new one, through a temp file.
  const mode_t final_mode = (mode == 0 ? 0644u : mode) & 0777u & ~0022u;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, final_mode);
  const bool in_place = fd >= 0;
  if (in_place) temp = path;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temp = folder + "/.quarno-part-" + suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error_code = kArcErrorCannotWrite;
    return false;
  }
  bool ok = write(fd);
  if (!ok && error_code == 0) error_code = kArcErrorCannotWrite;
  // A file made in place got its mode from open (less the umask, as usual).
  if (ok && !in_place && fchmod(fd, final_mode) != 0) ok = false;
  if (ok && mtime != 0) {
    struct timespec times[2];
    times[0].tv_sec = mtime;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    futimens(fd, times);
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error_code = kArcErrorCannotWrite;
  }
  if (ok && !in_place) {
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
      ok = false;
      error_code = kArcErrorCannotWrite;
    } else if (rename(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      error_code = kArcErrorCannotWrite;
    }
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace quarno::arclib
