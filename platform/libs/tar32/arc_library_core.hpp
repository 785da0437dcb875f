// What every stand-in archiver library shares: the listing handles behind
// open / find-first / find-next / close, the owner window that progress messages go
// to, and the filling of the member record. The archive kinds themselves are read by
// a back-end (libarchive, or the ARJ reader) that lists into MemberInfo values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/libs/tar32/archiver_abi.hpp"

namespace quarno::arclib {

struct MemberInfo {
  std::string name;  // as stored, '/' separated; a folder ends in '/'
  std::uint64_t size = 0;
  std::uint64_t packed_size = 0;
  std::uint32_t crc = 0;
  std::uint32_t dos_date_time = 0;  // date in the high word
  bool encrypted = false;
  bool known_method = true;  // false: stored with a method the reader does not know
  std::string method;
};

// A listing: the members read at open time and, when reading stopped on damage, the
// code that find-next reports after the last good member.
struct Listing {
  std::vector<MemberInfo> members;
  int error_after = -1;
  // The member reading stopped in, when its header could still be read (its data
  // is cut short); empty otherwise.
  std::string damaged;
  size_t next = 0;
  std::string wildcard = "*";
};

// Lists a file: false when it is not an archive of the kind at all.
using ListFunction = std::function<bool(const std::string& path, Listing& listing)>;

// A member an extraction could not write whole, and why (a library return code, and
// the system's error number behind it when there is one: a full disk, a file too
// large for the file system).
struct MemberFailure {
  std::string name;
  int code = 0;
  int system_error = 0;
};
// The output an extraction hands back: one line "<code> <member>" per failed member,
// "<code>/<errno> <member>" when the system said why, so that the caller can name
// each with its reason; a failure of the whole run as "error <code>", or
// "error <code>/<errno>". The text fits `room` bytes with its terminating zero:
// when the lines do not, those that fit whole are kept and a last line
// "more <count> <code>" counts the members left out (code 0 when their reasons
// differ), so that every failure is still told.
std::string FailureOutput(int result, const std::vector<MemberFailure>& failures,
                          int system_error = 0, std::size_t room = SIZE_MAX);

// ---- listing handles -----------------------------------------------------------------
ArcHandle OpenListing(const ListFunction& list, const char* path);
int FindFirstMember(ArcHandle handle, const char* wildcard, ArcMemberRecord* record);
int FindNextMember(ArcHandle handle, ArcMemberRecord* record);
int CloseListing(ArcHandle handle);
void FillMemberRecord(const MemberInfo& member, ArcMemberRecord& record);

// ---- progress -------------------------------------------------------------------------
// One owner window per library (each library is its own shared object).
class OwnerWindow {
 public:
  bool Set(ArcWindow window);
  bool Kill(ArcWindow window);
  ArcWindow Window() const { return window_; }
  // Sends "wm_arcextract" with the state and record; true when the owner asked to stop.
  bool Send(int state, ArcExtractingInfo& info) const;

 private:
  ArcWindow window_ = 0;
};
OwnerWindow& LibraryOwner();

void FillExtractingInfo(ArcExtractingInfo& info, const std::string& source,
                        const std::string& destination, std::uint64_t size,
                        std::uint64_t written);

// ---- helpers --------------------------------------------------------------------------
// Copies text into a library's output buffer (cut to fit, always zero-terminated).
void WriteOutput(const std::string& text, char* buffer, std::uint32_t size);
// '\' -> '/', leading "./" dropped: the form names are compared in.
std::string NormalizeMemberName(const std::string& name);
// The names a command selects. A name with "*" or "?" is a mask, unless the archive
// holds a member of exactly that name (such names are legal here): then it selects
// that member alone, so extracting or deleting "a?.txt" never touches "ab.txt".
class MemberSelection {
 public:
  // member_names is asked only when a name could be a mask.
  MemberSelection(const std::vector<std::string>& wanted,
                  const std::function<std::vector<std::string>()>& member_names);
  bool Empty() const { return exact_.empty() && masks_.empty() && cut_.empty(); }
  // All members when nothing was named.
  bool Selects(const std::string& stored_name) const;
  // The names given exactly that no member answered to so far (as given, normalized).
  std::vector<std::string> NotFound() const;

 private:
  std::vector<std::string> exact_;  // normalized
  std::vector<std::string> masks_;  // normalized
  // Names that fill a member record whole: the record cut a longer name, so each
  // stands for the members whose names begin with it.
  std::vector<std::string> cut_;
  mutable std::vector<bool> exact_found_;
  mutable std::vector<bool> cut_found_;
};

}  // namespace quarno::arclib
