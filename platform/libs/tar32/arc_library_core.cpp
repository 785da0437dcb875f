/*
 * Keeps member listings behind numeric handles, turns failures into text, and decides which
 * members a command's names select. OpenListing runs the back-end once; the find functions then
 * only move a cursor through the stored members. The handle table and the library's owner window
 * are shared by all callers. The table's lock covers looking up, adding and removing handles but
 * not the walk through a listing, so a handle must not be closed or searched from another thread
 * during a find.
 */
#include "platform/libs/tar32/arc_library_core.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/file_masks.hpp"

namespace quarno::arclib {

namespace {

struct HandleTable {
  std::mutex lock;
  std::map<ArcHandle, std::unique_ptr<Listing>> listings;
  // Starts at 1 because 0 is what OpenListing returns for failure.
  ArcHandle next = 1;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// The pointer outlives the lock because the map holds each listing by unique_ptr: adding others
// does not move it, and only CloseListing ends it.
Listing* FindListing(ArcHandle handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.listings.find(handle);
  return it == table.listings.end() ? nullptr : it->second.get();
}

// Cuts the text to leave room for the terminating zero; field_size must be at least 1.
void CopyText(char* field, size_t field_size, const std::string& text) {
  const size_t n = std::min(text.size(), field_size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Holds at the top instead of wrapping: 5 GiB is shown as 4294967295, not as 1073741824.
std::uint32_t Clamp32(std::uint64_t value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

// ---- listing handles ---------------------------------------------------------------------

ArcHandle OpenListing(const ListFunction& list, const char* path) {
  if (!path) return 0;
  auto listing = std::make_unique<Listing>();
  try {
    // The archive is read before the lock is taken, so a slow one does not hold up other handles.
    // An exception from the back-end ends here as 0, like a file of the wrong kind.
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
    // The cursor moves past each member tested, matching or not. With a.txt, b.doc, c.txt and
    // "*.txt" it stands at 1 after the first call and at 3 after the second; the third returns
    // error_after.
    const MemberInfo& member = listing.members[listing.next++];
    // These forms take every name without asking MatchesMask, so "*.*" also accepts a name with no
    // dot.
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
  // Kept in the listing because FindNextMember gets no mask of its own. A null mask selects
  // everything.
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
  // Packed size in thousandths of the full size: 250 of 1000 bytes gives 250. Data that grew is
  // held at 1000, and an empty member gives 0 without a division.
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
  // Only the window now set can be removed; another caller's window leaves the owner in place.
  if (window_ == 0 || window != window_) return false;
  window_ = 0;
  return true;
}

bool OwnerWindow::Send(int state, ArcExtractingInfo& info) const {
  if (window_ == 0) return false;
  // Both functions are looked up by name in the running process, once, so the library loads
  // without them; progress is then not sent and the work goes on.
  static auto register_message = reinterpret_cast<HostRegisterMessageFunc>(
      dlsym(RTLD_DEFAULT, kHostRegisterMessageSymbol));
  static auto send_message =
      reinterpret_cast<HostSendMessageFunc>(dlsym(RTLD_DEFAULT, kHostSendMessageSymbol));
  if (!register_message || !send_message) return false;
  // Reached only once both functions are known, so the message is registered at the first real
  // send and its number kept.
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

namespace {

std::string FailureLine(const MemberFailure& failure) {
  // A failure of no member is the run's: "error <code>/<errno>".
  std::string line = failure.name.empty() ? "error " : "";
  line += std::to_string(failure.code);
  if (failure.system_error != 0) line += '/' + std::to_string(failure.system_error);
  return line + (failure.name.empty() ? std::string("\n") : ' ' + failure.name + '\n');
}

// Room kept for the line that counts the members left out.
constexpr std::size_t kCountLineRoom = 48;

}  // namespace

std::string FailureOutput(int result, const std::vector<MemberFailure>& failures,
                          int system_error, std::size_t room) {
  if (result == 0) return {};
  // One byte is set aside for the terminating zero.
  const std::size_t limit = room == 0 ? 0 : room - 1;
  std::string text;
  std::size_t total = 0;
  for (const MemberFailure& failure : failures) total += FailureLine(failure).size();
  // The room for the count line is given up only when the lines do not all fit. With room 200 and
  // 300 bytes of lines, the limit is 199 and the lines get 151.
  const std::size_t kept_room = total <= limit ? limit : limit - std::min(limit, kCountLineRoom);
  std::size_t left_out = 0;
  int left_out_code = -1;
  for (const MemberFailure& failure : failures) {
    const std::string line = FailureLine(failure);
    // After the first line left out, later ones are left out too, even if short enough, so the
    // text holds the first failures in order.
    if (left_out == 0 && text.size() + line.size() <= kept_room) {
      text += line;
      continue;
    }
    ++left_out;
    // -1 means none left out yet. Codes 5 and 5 keep 5; a following 7 turns it to 0, where it
    // stays.
    left_out_code = left_out_code == -1 || left_out_code == failure.code ? failure.code : 0;
  }
  if (left_out > 0) {
    const std::string count =
        "more " + std::to_string(left_out) + ' ' + std::to_string(left_out_code) + '\n';
    if (text.size() + count.size() <= limit) text += count;
  }
  if (!text.empty()) return text;
  // Reached when no line was written, so that a failed run still gives a reason. This line is not
  // measured against room; WriteOutput cuts what it copies.
  text = "error " + std::to_string(result);
  if (system_error != 0) text += '/' + std::to_string(system_error);
  return text + '\n';
}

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
      (normalized.size() >= static_cast<size_t>(kArcNameMax) ? cut_ : exact_)
          .push_back(std::move(normalized));
      continue;
    }
    // The archive is listed at the first name with a wildcard and reused for the later ones.
    if (!listed) {
      for (const std::string& member : member_names()) present.push_back(NormalizeMemberName(member));
      listed = true;
    }
    const bool is_member = std::find(present.begin(), present.end(), normalized) != present.end();
    (is_member ? exact_ : masks_).push_back(std::move(normalized));
  }
  // Sorted for the binary search in Selects. The found flags go by position, so the order must not
  // change after this.
  std::sort(exact_.begin(), exact_.end());
  exact_found_.assign(exact_.size(), false);
  cut_found_.assign(cut_.size(), false);
}

// Besides answering, this marks the exact and cut names that the member matches, which NotFound
// reads later.
bool MemberSelection::Selects(const std::string& stored_name) const {
  if (Empty()) return true;
  const std::string name = NormalizeMemberName(stored_name);
  bool selected = false;
  auto range = std::equal_range(exact_.begin(), exact_.end(), name);
  // A name given twice has two entries, and both are marked, or the second would be reported as
  // missing.
  for (auto it = range.first; it != range.second; ++it) {
    exact_found_[static_cast<size_t>(it - exact_.begin())] = true;
    selected = true;
  }
  // Goes through all cut names without stopping at a match, since one member can answer to several
  // and each needs its mark.
  for (size_t i = 0; i < cut_.size(); ++i) {
    if (name.size() >= cut_[i].size() && name.compare(0, cut_[i].size(), cut_[i]) == 0) {
      cut_found_[i] = true;
      selected = true;
    }
  }
  if (selected) return true;
  for (const std::string& mask : masks_) {
    if (MatchesMask(name, mask)) return true;
  }
  return false;
}

// Complete only after every member has been through Selects. Masks are left out, so a mask that
// matched nothing is not reported.
std::vector<std::string> MemberSelection::NotFound() const {
  std::vector<std::string> missing;
  for (size_t i = 0; i < exact_.size(); ++i) {
    if (!exact_found_[i]) missing.push_back(exact_[i]);
  }
  for (size_t i = 0; i < cut_.size(); ++i) {
    if (!cut_found_[i]) missing.push_back(cut_[i]);
  }
  return missing;
}

}  // namespace quarno::arclib
