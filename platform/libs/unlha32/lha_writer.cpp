/*
 * Turns a parsed command into a request and carries it out by writing a whole new archive.
 * WriteArchive walks the old members, collects the files or the names to remove, and settles the
 * fate of the old members before it creates the temporary file. Then members are copied or
 * replaced in their old order, new sources follow, and an end mark, a sync and a rename finish the
 * work. Once the temporary file exists, leaving early must also remove it.
 */
#include "platform/libs/unlha32/lha_writer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "platform/base/long_paths.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/temp_beside.hpp"
#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "platform/libs/unlha32/lha_packer.hpp"

namespace quarno::arclib::lha {

namespace {

// Closes its descriptor when it goes out of scope. Copying is barred, as two owners would close
// the same number twice; code that closes fd itself must set it to -1.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// A file to pack, or a folder to record.
struct Source {
  std::string given;  // as the command named it, for messages
  std::string path;
  std::string name;  // stored name; a folder ends in '/'
  struct stat info {};
  bool folder = false;
};

// The stored form of a name the command gave: '/' separated, no leading "./" or '/'.
std::string StoredName(const std::string& given, bool use_paths) {
  std::string name = NormalizeMemberName(given);
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
  // The ending slashes go first, so "docs/" gives "docs" and not an empty name; "docs/a.txt" gives
  // "a.txt".
  if (!use_paths) {
    std::string bare = name;
    while (!bare.empty() && bare.back() == '/') bare.pop_back();
    const size_t slash = bare.rfind('/');
    return slash == std::string::npos ? bare : bare.substr(slash + 1);
  }
  return name;
}

bool LeavesTheArchive(const std::string& name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// Walks the files and folders named and makes a flat list of sources, a recorded folder ahead of
// what it holds. The first failure ends the whole collection, with its name in failures_.
class SourceCollector {
 public:
  SourceCollector(const WriteRequest& request, std::vector<MemberFailure>& failures,
                  const struct stat* archive)
      : request_(request), failures_(failures), archive_(archive) {}

  int Collect(std::vector<Source>& sources) {
    for (const std::string& given : request_.files) {
      const std::string path = request_.base_folder.empty() || given[0] == '/'
                                   ? given
                                   : JoinPath(request_.base_folder, given);
      const int code = Add(given, path, StoredName(given, request_.use_paths), sources);
      if (code != 0) return code;
    }
    return 0;
  }

 private:
  int Fail(const std::string& name, int code) {
    failures_.push_back({name, code});
    return code;
  }

  int Add(const std::string& given, const std::string& path, std::string name,
          std::vector<Source>& sources) {
    Source source;
    source.given = given;
    source.path = path;
    if (StatLongPath(path, source.info) != 0) return Fail(given, kArcErrorFileNotExist);
    // Compared by device and inode, so that the archive is known under another spelling of its
    // path as well. It is passed over without a failure.
    if (archive_ && source.info.st_dev == archive_->st_dev &&
        source.info.st_ino == archive_->st_ino) {
      return 0;  // an archive never goes into itself
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty() && !S_ISDIR(source.info.st_mode)) return Fail(given, kArcErrorFileName);
    if (LeavesTheArchive(name)) return Fail(given, kArcErrorFileName);
    if (S_ISDIR(source.info.st_mode)) {
      source.folder = true;
      if (request_.use_paths && !name.empty()) {
        source.name = name + "/";
        // A folder met twice is recorded once and is no error, unlike a file below. With use_paths
        // off no folder is recorded at all.
        if (seen_.insert(source.name).second) sources.push_back(source);
      }
      if (!request_.recurse) return 0;
      std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
      if (!dir) return Fail(given, kArcErrorCannotRead);
      std::vector<std::string> names;
      while (dirent* entry = readdir(dir.get())) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
      }
      std::sort(names.begin(), names.end());
      for (const std::string& child : names) {
        const std::string child_path = JoinPath(path, child);
        struct stat child_link;
        if (lstat(child_path.c_str(), &child_link) == 0 && S_ISLNK(child_link.st_mode)) {
          struct stat target;
          // A link to a folder is not followed here, as one leading back to a parent would make
          // the recursion endless. A link to a file goes on to Add.
          if (stat(child_path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) continue;
        }
        const std::string child_given = given.empty() || given.back() == '/' ? given + child
                                                                             : given + "/" + child;
        // With bare names the folder is lost here, so a/x.txt and b/x.txt both become x.txt and
        // the second fails with kArcErrorSameName.
        const std::string child_name =
            request_.use_paths ? (name.empty() ? child : name + "/" + child) : child;
        const int code = Add(child_given, child_path, child_name, sources);
        if (code != 0) return code;
      }
      return 0;
    }
    if (!S_ISREG(source.info.st_mode)) return Fail(given, kArcErrorSpecialFile);
    // The header takes the sizes as 32-bit numbers; a file of 4 GiB or more would be cut by the
    // casts in WriteMember.
    if (static_cast<std::uint64_t>(source.info.st_size) > 0xFFFFFFFFull) {
      return Fail(given, kArcErrorCannotWrite);
    }
    source.name = name;
    // Two files stored under one name would lose one of them.
    if (!seen_.insert(name).second) return Fail(given, kArcErrorSameName);
    sources.push_back(source);
    return 0;
  }

  const WriteRequest& request_;
  std::vector<MemberFailure>& failures_;
  const struct stat* archive_;
  // Stored names taken so far, over all the files named and through the recursion. Folders are
  // kept with their ending slash, so a file "a" and a folder "a/" do not clash.
  std::set<std::string> seen_;
};

// Tells the owner window how far the work is. True means stop; without a window nothing is sent
// and the work goes on.
bool Progress(int state, const std::string& source, const std::string& name, std::uint64_t size,
              std::uint64_t written = 0) {
  if (LibraryOwner().Window() == 0) return false;
  ArcExtractingInfo info;
  FillExtractingInfo(info, source, name, size, written);
  return LibraryOwner().Send(state, info);
}

// Copies a member of the old archive as it is: its header and its data. The
// gauge hears of it in the member's own bytes, as of a file added, and a stop
// takes between any two blocks: kArcErrorUserCancel.
int CopySpan(int from, const MemberSpan& span, int to) {
  const std::uint64_t size = span.original_size;
  if (Progress(kArcStateBegin, span.name, span.name, size)) return kArcErrorUserCancel;
  std::vector<char> buffer(1 << 18);
  const std::uint64_t whole = span.header_size + span.data_size;
  std::uint64_t at = span.offset;
  std::uint64_t left = whole;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (!ReadFileAt(from, at, buffer.data(), n) || !WriteWhole(to, buffer.data(), n)) {
      return kArcErrorCannotWrite;
    }
    at += n;
    left -= n;
    // The copied bytes include the header, so they are scaled to the member's original size: with
    // 4 MiB original and 1 MiB in the archive, the first block of 256 KiB reports 1 MiB done. In
    // 64-bit integers the product could overflow.
    const auto done = static_cast<std::uint64_t>(static_cast<long double>(size) *
                                                 static_cast<long double>(whole - left) /
                                                 static_cast<long double>(whole));
    if (Progress(kArcStateProgress, span.name, span.name, size, done)) return kArcErrorUserCancel;
  }
  return 0;
}

// Clamped to what an unsigned 32-bit time holds: a time before 1970 becomes 0, one past 0xFFFFFFFF
// becomes that value.
std::uint32_t UnixTime(const struct stat& info) {
  if (info.st_mtime < 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(info.st_mtime, 0xFFFFFFFFll));
}

NewHeader HeaderOf(const Source& source) {
  NewHeader header;
  header.name = source.name;
  // For a file "-lh0-" only holds the place: WriteMember puts in the method really used, whose
  // name has the same five characters. The sizes and CRC are not set here.
  header.method = source.folder ? "-lhd-" : "-lh0-";
  header.mtime = UnixTime(source.info);
  header.mode = static_cast<std::uint16_t>(source.info.st_mode);
  header.uid = static_cast<std::uint16_t>(source.info.st_uid);
  header.gid = static_cast<std::uint16_t>(source.info.st_gid);
  return header;
}

// Writes one new member at the end of `out`: header, then the data, then the header
// again with the sizes and CRC the data gave.
int WriteMember(const Source& source, PackMethod method, int out) {
  NewHeader header = HeaderOf(source);
  // The packed size and CRC are unknown until the data is packed, so this first header only
  // reserves the room. An empty result is reported as a name error.
  const std::vector<std::uint8_t> first = BuildLevel2Header(header);
  if (first.empty()) return kArcErrorFileName;
  const off_t header_at = lseek(out, 0, SEEK_CUR);
  if (header_at < 0 || !WriteWhole(out, first.data(), first.size())) return kArcErrorCannotWrite;
  if (!source.folder) {
    Fd in(OpenLongPath(source.path, O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return kArcErrorCannotRead;
    PackedMember packed;
    const auto size = static_cast<std::uint64_t>(source.info.st_size);
    const int code = PackFile(in.fd, size, method, out, packed, [&](std::uint64_t done) {
      return Progress(kArcStateProgress, source.path, source.name, size, done);
    });
    if (code != 0) return code;
    // Of the size it was found with, but written to meanwhile: its data and CRC
    // would not be the file's.
    struct stat now {};
    if (fstat(in.fd, &now) == 0 && (now.st_size != source.info.st_size ||
                                    now.st_mtim.tv_sec != source.info.st_mtim.tv_sec ||
                                    now.st_mtim.tv_nsec != source.info.st_mtim.tv_nsec))
      return kArcErrorFileChanged;
    header.method = packed.method;
    header.packed_size = static_cast<std::uint32_t>(packed.packed_size);
    header.original_size = static_cast<std::uint32_t>(source.info.st_size);
    header.data_crc = packed.crc;
  }
  const std::vector<std::uint8_t> last = BuildLevel2Header(header);
  // The final header goes over the first one, so it must be just as long: a longer one would run
  // into the data, a shorter one would leave stray bytes before it.
  if (last.size() != first.size()) return kArcErrorCannotWrite;
  const off_t end = lseek(out, 0, SEEK_CUR);
  // pwrite does not move the file position, so out stays at the end of the data, where the next
  // member begins.
  if (end < 0 || pwrite(out, last.data(), last.size(), header_at) != static_cast<ssize_t>(last.size())) {
    return kArcErrorCannotWrite;
  }
  return 0;
}

bool NewerThan(const Source& source, const MemberSpan& member) {
  // Level 0 and 1 keep DOS times, to two seconds.
  const std::int64_t slack = member.level < 2 ? 1 : 0;
  // With a level 1 member at second 1000, a file at 1001 is not newer (1001 > 1001 fails) and one
  // at 1002 is. Fractions of a second are not looked at.
  return static_cast<std::int64_t>(source.info.st_mtime) > member.mtime + slack;
}

}  // namespace

int WriteArchive(const WriteRequest& request, std::vector<MemberFailure>& failures) {
  const std::string& path = request.archive;
  if (path.empty()) return kArcErrorArchiveNotFound;
  struct stat archive_info {};
  const bool exists = stat(path.c_str(), &archive_info) == 0;
  if (exists && !S_ISREG(archive_info.st_mode)) return kArcErrorNotArchive;
  // An existing file of 0 bytes counts as an archive without members and is not scanned.
  const bool has_members = exists && archive_info.st_size > 0;
  if (!exists && (request.mode == WriteMode::kRemove || request.mode == WriteMode::kFreshen)) {
    return kArcErrorArchiveNotFound;
  }

  Fd old;
  std::vector<MemberSpan> members;
  if (has_members) {
    old.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (old.fd < 0) return kArcErrorCannotRead;
    const int code = ScanMembers(
        [&](std::uint64_t offset, void* into, size_t size) {
          return ReadFileAt(old.fd, offset, into, size);
        },
        static_cast<std::uint64_t>(archive_info.st_size), members);
    // A file we cannot walk whole is never rewritten.
    if (code != 0) return code;
  }

  // What each old member becomes: kept (-1), dropped (-2) or replaced by a source.
  std::vector<long> fate(members.size(), -1);
  std::vector<Source> sources;
  std::vector<bool> placed;
  if (request.mode == WriteMode::kRemove) {
    if (request.files.empty()) return 0;
    const MemberSelection selection(request.files, [&] {
      std::vector<std::string> names;
      for (const MemberSpan& m : members) names.push_back(m.name);
      return names;
    });
    std::vector<std::string> folders;
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string& name = members[i].name;
      const bool folder = !name.empty() && name.back() == '/';
      if (selection.Selects(name) ||
          (folder && selection.Selects(name.substr(0, name.size() - 1)))) {
        fate[i] = -2;
        if (folder) folders.push_back(name);
      }
    }
    // A folder taken out takes what it holds.
    for (size_t i = 0; i < members.size(); ++i) {
      for (const std::string& folder : folders) {
        // The folder names keep their slash, so "docs/" takes "docs/a" but leaves "docs2/a".
        if (members[i].name.compare(0, folder.size(), folder) == 0) fate[i] = -2;
      }
    }
    // One name that matches nothing fails the whole removal; the fates marked so far are dropped
    // with nothing written.
    const std::vector<std::string> missing = selection.NotFound();
    if (!missing.empty()) {
      for (const std::string& name : missing) failures.push_back({name, kArcErrorFileNotExist});
      return kArcErrorFileNotExist;
    }
  } else {
    SourceCollector collector(request, failures, exists ? &archive_info : nullptr);
    const int code = collector.Collect(sources);
    if (code != 0) return code;
    placed.assign(sources.size(), false);
    std::map<std::string, size_t> by_name;
    for (size_t i = 0; i < sources.size(); ++i) by_name[sources[i].name] = i;
    std::vector<bool> written(sources.size(), false);
    for (size_t i = 0; i < members.size(); ++i) {
      auto it = by_name.find(NormalizeMemberName(members[i].name));
      if (it == by_name.end()) continue;
      const Source& source = sources[it->second];
      // Set before the checks below, so that a folder, or a file that is not newer, is not added
      // again at the end when its member stays.
      placed[it->second] = true;  // never a second member of the same name
      // A folder already there stays as it is.
      if (source.folder) continue;
      // A file that took the place of one member of its name takes the others'
      // too: the archive holds it once.
      if (written[it->second]) {
        fate[i] = -2;
        continue;
      }
      if (request.mode != WriteMode::kAdd && request.compare_times &&
          !NewerThan(source, members[i])) {
        continue;
      }
      fate[i] = static_cast<long>(it->second);
      written[it->second] = true;
    }
    if (request.mode == WriteMode::kFreshen) {
      // Only members already there are freshened; nothing new goes in.
      std::fill(placed.begin(), placed.end(), true);
    }
  }

  const std::string folder = ExtractFileDir(ExpandFileName(path));
  std::string temp;
  Fd out(CreateTempBeside(JoinPath(folder, ExtractFileName(path)), temp, 0644));
  if (out.fd < 0) {
    // No name: the reason is the whole run's.
    failures.push_back({"", kArcErrorTempOpen, errno});
    return kArcErrorTempOpen;
  }
  // What the system said goes with a write that failed (a full disk); a name-less
  // failure is the archive's own.
  auto fail = [&](int code, const std::string& name) {
    // errno is read before close and unlink can change it.
    const int system_error =
        code == kArcErrorCannotWrite || code == kArcErrorCannotRead ? errno : 0;
    if (!name.empty() || system_error != 0) failures.push_back({name, code, system_error});
    close(out.fd);
    out.fd = -1;
    unlink(temp.c_str());
    return code;
  };
  // The rename puts a new file in the old one's place, so the old permission bits have to be
  // carried over.
  if (exists) fchmod(out.fd, archive_info.st_mode & 07777);

  auto write_source = [&](const Source& source) {
    if (Progress(kArcStateBegin, source.path, source.name,
                 static_cast<std::uint64_t>(source.info.st_size))) {
      return kArcErrorUserCancel;
    }
    return WriteMember(source, request.method, out.fd);
  };
  // A replacement takes the place of the old member, so the order of the archive stays; new
  // sources are added behind in the order they were collected.
  for (size_t i = 0; i < members.size(); ++i) {
    if (fate[i] == -2) continue;
    if (fate[i] >= 0) {
      const Source& source = sources[static_cast<size_t>(fate[i])];
      const int code = write_source(source);
      if (code != 0) return fail(code, source.given);
    } else if (const int code = CopySpan(old.fd, members[i], out.fd); code != 0) {
      return fail(code, members[i].name);
    }
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    if (placed[i]) continue;
    const int code = write_source(sources[i]);
    if (code != 0) return fail(code, sources[i].given);
  }
  const std::uint8_t end_marker = 0;
  // The zero byte ends the archive. The data is synced before the rename, so that after a crash
  // the archive's name does not stand for content that never reached the disk.
  if (!WriteWhole(out.fd, &end_marker, 1) || fsync(out.fd) != 0) {
    return fail(kArcErrorCannotWrite, "");
  }
  const int closed = close(out.fd);
  out.fd = -1;
  // close can still report a late write error, so it is checked before the rename. The rename
  // swaps the archive in one step: other programs see the old content or the new, not a part.
  if (closed != 0 || rename(temp.c_str(), FileBehindLinks(path).c_str()) != 0) {
    unlink(temp.c_str());
    return kArcErrorCannotWrite;
  }
  // The new archive is in place by now, so an answer to stop is ignored.
  Progress(kArcStateEnd, "", "", 0);
  return 0;
}

bool RequestFromCommand(const ParsedCommand& command, WriteRequest& request) {
  static const std::map<std::string, WriteMode> kWords = {{"a", WriteMode::kAdd},
                                                          {"u", WriteMode::kUpdate},
                                                          {"f", WriteMode::kFreshen},
                                                          {"d", WriteMode::kRemove}};
  // An unknown word returns before request is touched; a known one resets all its fields first.
  auto word = kWords.find(command.word);
  if (word == kWords.end()) return false;
  request = WriteRequest{};
  request.mode = word->second;
  request.archive = command.archive;
  request.base_folder = command.folder;
  request.files = command.files;
  // Switches apply in order, so of "-r -r0" the last one counts. Those not listed are passed over
  // without an error.
  for (const std::string& s : command.switches) {
    if (s == "-x0") request.use_paths = false;
    if (s == "-x" || s == "-x1" || s == "-x2") request.use_paths = true;
    if (s == "-r" || s == "-r1" || s == "-r2") request.recurse = true;
    if (s == "-r0") request.recurse = false;
    if (s == "-c" || s == "-c1") request.compare_times = false;
    if (s == "-z" || s == "-z1") request.method = PackMethod::kStore;
    if (s == "-o5") request.method = PackMethod::kLh5;
    if (s == "-o6") request.method = PackMethod::kLh6;
    if (s == "-o7") request.method = PackMethod::kLh7;
    // The old methods and header levels are read, never written.
    if (s == "-o" || s == "-o1" || s == "-h0" || s == "-h1") {
      throw CommandLineError{kArcErrorMethod};
    }
  }
  // Store-only wins over a method, as the two are asked for separately.
  for (const std::string& s : command.switches) {
    // For "-z -o7" the loop above ends on kLh7, and this one puts kStore back.
    if (s == "-z" || s == "-z1") request.method = PackMethod::kStore;
  }
  return true;
}

}  // namespace quarno::arclib::lha
