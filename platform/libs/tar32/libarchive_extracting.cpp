// Extraction of the members to files, for every kind libarchive reads.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/libarchive_member_data.hpp"
#include "platform/libs/tar32/libarchive_reader.hpp"
#include "platform/libs/tar32/stored_names.hpp"

namespace quarno::arclib {

namespace {

// Finds the members whose stored name a NUL cuts short, from their headers' own
// bytes: every LZH member, and the tar members with pax or GNU headers before their
// own (a plain ustar name ends at a NUL by its layout). A compressed tarball's
// headers are read by a second pass over its unpacked stream, begun only when such
// a member comes.
class NulCutNames {
 public:
  NulCutNames(ArchiveKind kind, const std::string& path, bool compressed)
      : kind_(kind), stream_(path, compressed) {}

  bool Cuts(const ArchiveReader& reader) {
    if (reader.Raw()) return false;
    const la_int64_t at = archive_read_header_position(reader.Get());
    if (at < 0) return false;
    const StreamBytes bytes = [this](std::uint64_t offset, std::size_t count, std::string& out) {
      return stream_.Read(offset, count, out);
    };
    switch (kind_) {
      case ArchiveKind::kLha:
        return LhaNameCutByNul(bytes, reader.FileOffset(static_cast<std::uint64_t>(at)));
      case ArchiveKind::kTar: {
        // Only a tar member with headers before its own (pax records, a GNU long
        // name) can store a name longer than the reader gave: the reader has
        // consumed them and the member's own header by now. (Not cpio or ar.)
        if ((archive_format(reader.Get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) {
          return false;
        }
        const la_int64_t after = archive_filter_bytes(reader.Get(), 0);
        if (after < 0 || after - at <= 512) return false;
        return TarNameCutByNul(bytes, static_cast<std::uint64_t>(at));
      }
      default:
        return false;
    }
  }

 private:
  ArchiveKind kind_;
  UnpackedStream stream_;
};

// Where members land. Members of one folder come together, so a folder's path is
// checked through the sanitiser (links included) once and each member's own name is
// joined to it; the file itself is opened without following a link and an existing
// one is replaced by rename, never written through.
class TargetPaths {
 public:
  explicit TargetPaths(std::string folder) : folder_(std::move(folder)) {}

  std::string For(const std::string& name, bool use_paths) {
    if (!use_paths) return SafeExtractName(folder_, name);
    const std::string relative = SanitizeMemberPath(name);
    if (relative.empty()) return SafeExtractPath(folder_, name);
    const size_t slash = relative.rfind(PathDelim);
    const std::string dir = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    if (!known_ || dir != dir_) {
      known_ = false;
      dir_path_ = SafeExtractPath(folder_, dir);
      dir_ = dir;
      known_ = true;
    }
    return JoinPath(dir_path_, slash == std::string::npos ? relative : relative.substr(slash + 1));
  }
  // After a link was made the folders must be checked again.
  void Forget() { known_ = false; }

 private:
  std::string folder_;
  bool known_ = false;
  std::string dir_;
  std::string dir_path_;
};

// Writes plain files through libarchive's disk writer with its secure-extraction
// checks on top of the sanitiser: no ".." and no symlink on the way (below the target,
// see TargetFolderScope; the target itself is resolved to its real path, so that links
// above it never count). Each file is written under a name of ours beside its
// target and takes the member's name only once whole and checked: a free name
// while it is still free, an existing file by a rename over it.
class SecureDiskWriter {
 public:
  explicit SecureDiskWriter(TExtractionRun& run) : run_(run), disk_(archive_write_disk_new()) {
    if (disk_) {
      archive_write_disk_set_options(
          disk_.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                           ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    }
  }

  // Copies the entry's data to target. False with error set when it failed;
  // stream_broken tells that the archive itself could not be read on, and
  // SystemError() what the system said when a file could not be written.
  // `stopped` hears the bytes written so far after each block short of the
  // whole member (the caller tells of the whole one); true stops the copy, and
  // the file made here goes again.
  bool Write(archive* reader, archive_entry* entry, const std::string& target,
             std::uint64_t& written, int& error, bool& stream_broken, DataCheck check = {},
             const std::function<bool(std::uint64_t)>& stopped = {}) {
    system_error_ = 0;
    if (!disk_) {
      error = kArcErrorNotEnoughMemory;
      return false;
    }
    struct stat existing;
    const bool in_place = lstat(target.c_str(), &existing) != 0;
    if (!in_place && S_ISDIR(existing.st_mode)) {
      error = kArcErrorCannotWrite;
      system_error_ = EISDIR;
      return false;
    }
    TExtractedFile file(&run_);
    const std::string path = file.NameBeside(target);
    archive_entry_copy_pathname(entry, path.c_str());
    // A hard link that carries its data is written as a file of its own.
    archive_entry_copy_hardlink(entry, nullptr);
    archive_entry_set_filetype(entry, AE_IFREG);
    const mode_t perm = archive_entry_perm(entry) & 0777;
    archive_entry_set_perm(entry, perm == 0 ? 0644 : perm);
    if (archive_write_header(disk_.get(), entry) < ARCHIVE_WARN) {
      error = DiskError();
      return false;
    }
    bool ok = true;
    SparseCheck sparse_map(entry);
    const la_int64_t expected = archive_entry_size_is_set(entry) && !sparse_map.Sparse()
                                    ? archive_entry_size(entry)
                                    : -1;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(reader, &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // A warning here is a failed check value: the file is not kept, and an old
      // file under the name stays as it was. The archive can still be read on.
      if (r == ARCHIVE_WARN) {
        error = ErrorCode(reader, kArcErrorCrc);
        ok = false;
        break;
      }
      if (r < ARCHIVE_WARN) {
        error = ErrorCode(reader, kArcErrorCrc);
        stream_broken = true;
        ok = false;
        break;
      }
      if (!sparse_map.Accept(offset, size)) {
        error = kArcErrorHeaderBroken;
        ok = false;
        break;
      }
      check.Add(block, size);
      // Anything short of the whole block is a failure: the disk writer takes a
      // write the system refused (a full disk) as a warning, and would pad the
      // file to its full length with zeros at the end.
      if (archive_write_data_block(disk_.get(), block, size, offset) != ARCHIVE_OK) {
        error = kArcErrorCannotWrite;
        system_error_ = DiskErrno();
        ok = false;
        break;
      }
      written += size;
      if (stopped && (expected < 0 || written < static_cast<std::uint64_t>(expected)) &&
          stopped(written)) {
        error = kArcErrorUserCancel;
        ok = false;
        break;
      }
    }
    if (ok && !sparse_map.Complete()) {
      error = kArcErrorHeaderBroken;
      ok = false;
    }
    if (ok && !check.Holds()) {
      error = kArcErrorCrc;
      ok = false;
    }
    // Data that ends before the size its header gives (a volume set with its last
    // volumes missing) would be padded with zeros by the disk writer.
    if (ok && expected >= 0 && written != static_cast<std::uint64_t>(expected)) {
      error = kArcErrorEndOfFile;
      ok = false;
    }
    if (archive_write_finish_entry(disk_.get()) < ARCHIVE_WARN && ok) {
      error = kArcErrorCannotWrite;
      system_error_ = DiskErrno();
      ok = false;
    }
    if (ok && !file.Place(!in_place)) {
      error = kArcErrorCannotWrite;
      system_error_ = errno;
      ok = false;
    }
    // Not placed, the file made here goes with `file`; an old one under the name
    // is untouched.
    return ok;
  }
  // Why the last Write could not write its file, as the system said; 0 when it
  // did not say.
  int SystemError() const { return system_error_; }

 private:
  int DiskErrno() const {
    const int number = archive_errno(disk_.get());
    return number > 0 ? number : EIO;
  }
  int DiskError() {
    system_error_ = archive_errno(disk_.get()) > 0 ? archive_errno(disk_.get()) : 0;
    const char* text = archive_error_string(disk_.get());
    const std::string message = text ? text : "";
    return message.find("symlink") != std::string::npos || message.find("..") != std::string::npos
               ? kArcErrorFileName
               : kArcErrorCannotWrite;
  }

  struct DiskDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
  };
  TExtractionRun& run_;
  std::unique_ptr<archive, DiskDeleter> disk_;
  int system_error_ = 0;
};

// The target as the current folder for the length of one extraction, so that the
// disk writer's link checks walk the folders below the target only (as for a tool
// run inside it), not every folder above it once per file; the folder before is
// restored afterwards. Paths below the target are then given relative to it.
class TargetFolderScope {
 public:
  explicit TargetFolderScope(const std::string& folder)
      : prefix_(folder.ends_with('/') ? folder : folder + '/') {
    saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without a way back the current folder stays as it is.
    entered_ = saved_ >= 0 && chdir(folder.c_str()) == 0;
  }
  ~TargetFolderScope() {
    if (entered_ && fchdir(saved_) != 0) {
      // The folder we came from is gone; nothing better can be done.
    }
    if (saved_ >= 0) close(saved_);
  }
  TargetFolderScope(const TargetFolderScope&) = delete;
  TargetFolderScope& operator=(const TargetFolderScope&) = delete;

  // The path as the disk writer takes it.
  std::string ForDisk(const std::string& path) const {
    if (entered_ && path.size() > prefix_.size() && path.compare(0, prefix_.size(), prefix_) == 0) {
      return path.substr(prefix_.size());
    }
    return path;
  }

 private:
  std::string prefix_;
  int saved_ = -1;
  bool entered_ = false;
};

// The folder with every link in it resolved (the user chose it; links below it are
// what the checks are about). The folder as given when it cannot be resolved.
std::string RealFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) return folder;
  std::string result = resolved;
  free(resolved);
  return result;
}

// Writes the data of the member `linked` (the one a hard link shares its data with) to
// target, read from the archive afresh; 0 or an error code.
int WriteLinkedData(ArchiveKind kind, const std::string& path, const std::string& linked,
                    const std::string& target, SecureDiskWriter& disk) {
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return kArcErrorNotArchive;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) return kArcErrorFileNotExist;
    if (r < ARCHIVE_WARN) return ErrorCode(reader.Get(), kArcErrorHeaderBroken);
    const mode_t type = archive_entry_filetype(entry);
    if (reader.Name(entry) != linked || (type != AE_IFREG && type != 0)) continue;
    if (archive_entry_hardlink(entry) && archive_entry_size(entry) <= 0) continue;
    if (archive_entry_is_encrypted(entry)) return kArcErrorPassword;
    std::uint64_t written = 0;
    int error = 0;
    bool stream_broken = false;
    return disk.Write(reader.Get(), entry, target, written, error, stream_broken,
                      CheckValues(kind, path).For(linked))
               ? 0
               : error;
  }
}

// Whether a member's target is one of the files to keep, by what it leads to.
bool IsKeptFile(const std::string& target, const std::vector<FileIdentity>& keep) {
  if (keep.empty()) return false;
  struct stat info;
  if (stat(target.c_str(), &info) != 0) return false;
  for (const FileIdentity& file : keep) {
    if (file.device == info.st_dev && file.inode == info.st_ino) return true;
  }
  return false;
}

}  // namespace

int ExtractArchive(ArchiveKind kind, const std::string& path, const std::string& folder_in,
                   bool use_paths, const std::vector<std::string>& selection,
                   std::vector<MemberFailure>* failures, const std::vector<FileIdentity>& keep) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return kArcErrorArchiveNotFound;
  if (IsEmptyLhaArchive(kind, path)) {
    for (const std::string& name : selection) {
      if (failures) failures->push_back({name, kArcErrorFileNotExist});
    }
    return selection.empty() ? 0 : kArcErrorFileNotExist;
  }
  ArchiveReader reader(kind, path);
  if (!reader.Open()) {
    if (reader.Stopped()) return kArcErrorUserCancel;
    if (!reader.Damage()) return kArcErrorNotArchive;
    // Not even the first member's header can be read: it is named by its place.
    const bool all = selection.empty();
    if (failures && all) failures->push_back({"(the first member)", reader.Damage(), 0});
    return reader.Damage();
  }
  const std::string given = folder_in.empty() ? std::string(".") : folder_in;
  if (!DirectoryExists(given) && !ForceDirectories(given)) return kArcErrorMakeDirectory;
  const std::string folder = RealFolder(given);
  TExtractionRun run;  // what this run put in place, and the folders it swept
  SecureDiskWriter disk(run);
  const TargetFolderScope scope(folder);
  int result = 0;
  std::string name;  // the member in hand, named when it fails
  auto note = [&](int code, int system_error = 0) {
    if (result == 0) result = code;
    if (failures && !name.empty()) failures->push_back({name, code, system_error});
  };
  const MemberSelection selected(selection, [&] { return MemberNames(kind, path); });
  // A lone compressed file is one member: it is checked whole before it is written, so
  // that a damaged one never replaces a file. A gzip file is checked as it is written
  // instead: the member's file is kept only when the stream ended whole.
  if (reader.Raw() && !reader.ChecksAsItReads() && !StreamWhole(path)) {
    name = RawMemberName(path);
    if (selected.Selects(name)) note(kArcErrorCrc);
    SendEnd();
    return result;
  }
  std::string last_folder;  // made already: members of one folder come together
  int index = 0;            // the member's place in the archive, from 1
  std::set<std::string> written_here;  // files this run wrote, by target path
  std::vector<std::string> written_members;  // their members, in the stream's order
  bool reached_end = false;
  const CheckValues check_values(kind, path);
  std::set<std::string> met;  // members the reader gave
  TargetPaths paths(folder);
  std::string previous;  // the last member read, to place damage in a header
  bool resumed = false;  // the reader was opened afresh past a member it could not unpack
  bool in_damage = false;  // headers are being skipped since a damaged one
  bool stream_damaged = false;  // a compressed tarball whose stream broke mid-way
  NulCutNames nul_cut(kind, path, reader.Filter() != ARCHIVE_FILTER_NONE);
  for (;;) {
    archive_entry* entry = nullptr;
    name.clear();
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) {
      reached_end = true;
      break;
    }
    // Stopped while the reader passed members not asked for: no member is at fault.
    if (reader.Stopped()) {
      note(kArcErrorUserCancel);
      break;
    }
    // After a member that could not be unpacked, the packed size its header gave may
    // lead nowhere (a cut archive): that member is named already.
    if (r < ARCHIVE_WARN && resumed) break;
    resumed = false;
    if (r == ARCHIVE_RETRY) {
      // A damaged header: the reader skips on to the next sound one. The damage is
      // told once, by the member before it, never as members without names.
      if (!in_damage) {
        if (selected.Empty()) {
          name = previous.empty() ? "(the first member)" : "(the member after " + previous + ")";
        }
        note(ErrorCode(reader.Get(), kArcErrorHeaderBroken));
        in_damage = true;
      }
      // In a compressed tarball the damage lies in the stream itself: what follows
      // is not the archive's bytes, and what was written before is judged by the
      // stream's check below.
      if (reader.CompressedTarball()) {
        stream_damaged = true;
        break;
      }
      continue;
    }
    in_damage = false;
    if (r < ARCHIVE_WARN) {
      // The header itself is damaged: the member is named by its place.
      if (selected.Empty()) {
        name = previous.empty() ? "(the first member)" : "(the member after " + previous + ")";
      }
      note(ErrorCode(reader.Get(), kArcErrorHeaderBroken));
      break;
    }
    name = reader.Name(entry);
    if (!name.empty()) previous = name;
    met.insert(name);
    ++index;
    if (name.empty()) {
      // Nothing can be written for a member without a name; it is told, by its place.
      // ("./", the folder of the archive itself, is no member to write.)
      if (selected.Empty() && !reader.Raw() && Nameless(entry)) {
        name = "(member " + std::to_string(index) + " has no name)";
        note(kArcErrorFileName);
      }
      continue;
    }
    if (!selected.Selects(name)) continue;
    // The reader gave the name up to a NUL in it: that member would be written
    // under another name. Refused, named as far as it goes.
    if (nul_cut.Cuts(reader)) {
      note(kArcErrorNulInName);
      continue;
    }
    try {
      if (IsFolderEntry(entry, name)) {
        if (use_paths) ForceDirectories(SafeExtractPath(folder, name));
        continue;
      }
      const mode_t type = archive_entry_filetype(entry);
      const char* hardlink = archive_entry_hardlink(entry);
      const bool plain_file =
          (type == AE_IFREG || type == 0) && !(hardlink && archive_entry_size(entry) <= 0);
      // Only plain files are written without following a link (see TargetPaths);
      // everything else has its whole path checked.
      const std::string target =
          plain_file ? paths.For(name, use_paths)
                     : (use_paths ? SafeExtractPath(folder, name) : SafeExtractName(folder, name));
      if (IsKeptFile(target, keep)) {
        note(kArcErrorKeptFile);
        continue;
      }
      // A member never lands on a file an earlier member of this run wrote. In a
      // tarball a later copy of the same path is that path's update (appended by
      // an update of the tarball) and takes the earlier one's place, as tar itself
      // has it; any other is refused by name and the first stays.
      if (const std::string own = run.OwnFileAt(target);
          !own.empty() && !(kind == ArchiveKind::kTar && own == name)) {
        note(kArcErrorOwnFile);
        continue;
      }
      if (type == AE_IFLNK) {
        const char* link = archive_entry_symlink(entry);
        if (link && LinkTextTooLong(link)) {
          note(kArcErrorLinkTooLong);
          continue;
        }
        // Links that point out of the target are not made; nothing else is written.
        if (!use_paths || !link || !LinkResolvesInside(folder, target, link)) {
          note(kArcErrorFileName);
          continue;
        }
        ForceDirectories(ExtractFilePath(target));
        unlink(target.c_str());
        if (symlink(link, target.c_str()) != 0) note(kArcErrorCannotWrite, errno);
        paths.Forget();
        continue;
      }
      if (hardlink && archive_entry_size(entry) <= 0) {
        // A hard link is written as a copy of the data it shares: from the file this
        // run wrote for the member it links to, else from that member in the archive.
        const std::string linked = NormalizeMemberName(hardlink);
        const std::string source =
            use_paths ? SafeExtractPath(folder, linked) : SafeExtractName(folder, linked);
        if (source == target) continue;
        if (!ForceDirectories(ExtractFileDir(target))) {
          note(kArcErrorMakeDirectory, errno);
          continue;
        }
        int system_error = 0;
        int code = 0;
        if (written_here.count(source) != 0) {
          errno = 0;
          if (!CopyFile(source, target, false)) {
            code = kArcErrorCannotWrite;
            system_error = errno;
          }
        } else {
          code = WriteLinkedData(kind, path, linked, scope.ForDisk(target), disk);
          system_error = disk.SystemError();
        }
        if (code != 0) {
          note(code, system_error);
        } else {
          written_here.insert(target);
          run.Remember(target, name);
        }
        continue;
      }
      // Devices, fifos and sockets are never made; each is named as refused.
      if (type != AE_IFREG && type != 0) {
        note(kArcErrorSpecialFile);
        continue;
      }
      if (archive_entry_is_encrypted(entry)) {
        note(kArcErrorPassword);
        continue;
      }
      const std::string parent = ExtractFileDir(target);
      if (parent != last_folder) {
        if (!ForceDirectories(parent)) {
          note(kArcErrorMakeDirectory, errno);
          continue;
        }
        last_folder = parent;
      }
      const std::uint64_t size =
          archive_entry_size(entry) > 0 ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
      if (ProgressSays(kArcStateBegin, name, target, size, 0)) {
        note(kArcErrorUserCancel);
        break;
      }
      std::uint64_t written = 0;
      int error = 0;
      bool stream_broken = false;
      const auto stopped = [&](std::uint64_t done) {
        return ProgressSays(kArcStateProgress, name, target, size, done);
      };
      const bool ok = disk.Write(reader.Get(), entry, scope.ForDisk(target), written, error,
                                 stream_broken, check_values.For(name), stopped);
      if (!ok) {
        if (reader.Stopped()) error = kArcErrorUserCancel;
        note(error, disk.SystemError());
        if (error == kArcErrorUserCancel) break;
        // After a read error the reader cannot go on. An LZH header gives its member's
        // packed size, so the members after one whose data could not be unpacked are
        // still reached: by a reader opened afresh and walked past this one.
        if (!stream_broken) continue;
        if (kind != ArchiveKind::kLha || !reader.ReopenPast(index)) break;
        resumed = true;
        continue;
      }
      written_here.insert(target);
      run.Remember(target, name);
      written_members.push_back(name);
      if (ProgressSays(kArcStateProgress, name, target, size, written)) {
        note(kArcErrorUserCancel);
        break;
      }
    } catch (const EUnsafePath&) {
      note(kArcErrorFileName);
    } catch (const Exception&) {
      note(kArcErrorCannotWrite);
    }
  }
  // A member continued from a volume missing before the one opened is passed over by
  // the reader: it was asked for (all members, or by name) and never written.
  if (result != kArcErrorUserCancel) {
    for (const std::string& cut_off : check_values.CutOff()) {
      if (met.count(cut_off) || !selected.Selects(cut_off)) continue;
      name = cut_off;
      note(kArcErrorEndOfFile);
    }
  }
  // The members came out as the stream gave them; only its end tells whether it was
  // whole. When it was not, the damage the reader let through lies in a member written
  // from it, and which one cannot be told: each is named, none is taken back.
  if ((reached_end || stream_damaged) && result != kArcErrorUserCancel &&
      reader.CompressedTarball()) {
    if (const int code = StreamEndError(reader, path); code != 0) {
      name.clear();
      if (written_members.empty()) note(code);
      for (const std::string& member : written_members) {
        name = member;
        note(code);
      }
    }
  }
  // A member asked for by name and never met was not extracted: that is no success,
  // whether it is missing or the archive broke off before it.
  if (result != kArcErrorUserCancel) {
    for (const std::string& missing : selected.NotFound()) {
      name = missing;
      note(kArcErrorFileNotExist);
    }
  }
  SendEnd();
  return result;
}

}  // namespace quarno::arclib
