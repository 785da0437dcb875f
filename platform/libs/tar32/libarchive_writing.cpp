// Writing and rewriting tarballs (plain, gzip, bzip2).
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/read_while_changing.hpp"
#include "platform/base/temp_beside.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/libarchive_member_data.hpp"
#include "platform/libs/tar32/libarchive_reader.hpp"
#include "platform/libs/tar32/stored_names.hpp"

namespace quarno::arclib {

namespace {

struct WriterDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, WriterDeleter>;

bool WriteAll(archive* writer, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const la_ssize_t n = archive_write_data(writer, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string StoredName(const std::string& file, bool use_paths) {
  std::string name = NormalizeMemberName(file);
  if (!use_paths) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  return name;
}

bool WriteFolderEntry(archive* w, const std::string& name, const struct stat& info) {
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                 archive_entry_free);
  archive_entry_copy_stat(entry.get(), &info);
  archive_entry_set_size(entry.get(), 0);
  archive_entry_copy_pathname(entry.get(), (name.ends_with('/') ? name : name + "/").c_str());
  archive_entry_set_uname(entry.get(), "");
  archive_entry_set_gname(entry.get(), "");
  return archive_write_header(w, entry.get()) == ARCHIVE_OK;
}

}  // namespace

int WriteTar(const TarWriteRequest& request, int* system_error,
             std::vector<MemberFailure>* changed) {
  const Utf8Names utf8_names;
  if (system_error) *system_error = 0;
  const std::string& path = request.archive;
  if (path.empty()) return kArcErrorArchiveNotFound;
  const bool exists = FileExists(path) && FileSize(path) > 0;
  std::unique_ptr<ArchiveReader> old;
  if (exists) {
    old = std::make_unique<ArchiveReader>(ArchiveKind::kTar, path);
    // Never replace a file we cannot read as a tarball.
    if (!old->Open() || old->Raw()) return old->Stopped() ? kArcErrorUserCancel : kArcErrorNotArchive;
  } else if (!request.remove.empty()) {
    return kArcErrorArchiveNotFound;
  }

  const MemberSelection removed(request.remove, [&] { return MemberNames(ArchiveKind::kTar, path); });
  std::set<std::string> replaced;
  for (const std::string& file : request.add) replaced.insert(StoredName(file, request.use_paths));

  const std::string folder = ExtractFileDir(ExpandFileName(path));
  std::string temp;
  const int fd = CreateTempBeside(folder + "/" + ExtractFileName(path), temp, 0644);
  if (fd < 0) {
    if (system_error) *system_error = errno;
    return kArcErrorTempOpen;
  }
  Writer writer;
  // cause: what the system said, when it said something.
  auto fail = [&](int code, int cause = 0) {
    if (system_error) *system_error = cause;
    // The writer is given up, not closed: closing would finish the member in
    // hand, padding it to the size its header announced (hundreds of MB through
    // the compressor after a stop inside a big file), into a copy that is then
    // removed. It goes before the descriptor all the same. Closed once failed,
    // it ends its compressor, whose state freeing alone would leave behind,
    // and finishes no member; its last few blocks go nowhere, so the copy
    // holds no more than it did.
    if (writer) {
      archive_write_fail(writer.get());
      const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (nowhere >= 0) {
        ::dup2(nowhere, fd);
        ::close(nowhere);
      }
      archive_write_close(writer.get());
    }
    writer.reset();
    close(fd);
    unlink(temp.c_str());
    return code;
  };
  // The writer's own error number: a full disk when it could not write its blocks.
  auto writer_errno = [&] {
    const int number = writer ? archive_errno(writer.get()) : 0;
    return number > 0 ? number : 0;
  };

  writer.reset(archive_write_new());
  archive* w = writer.get();
  if (!w) return fail(kArcErrorNotEnoughMemory);
  archive_write_set_format_pax_restricted(w);
  // Names are the file system's bytes; they are stored as they are, whatever the
  // locale of the program. The charset record that says so is left out when every
  // name is plain ASCII: other tar readers warn about it on every member.
  bool plain_names = true;
  auto note = [&](const std::string& name) {
    for (char c : name) plain_names = plain_names && static_cast<unsigned char>(c) < 0x80;
  };
  for (const std::string& name : replaced) note(name);
  for (const std::string& file : request.add) note(file);
  if (exists) {
    for (const std::string& name : MemberNames(ArchiveKind::kTar, path)) note(name);
  }
  if (!plain_names) archive_write_set_format_option(w, "pax", "hdrcharset", "BINARY");
  std::string level_option;
  if (request.compression == TarCompression::kGzip) {
    archive_write_add_filter_gzip(w);
    if (request.level >= 1 && request.level <= 9) {
      level_option = "gzip:compression-level=" + std::to_string(request.level);
    }
  } else if (request.compression == TarCompression::kBzip2) {
    archive_write_add_filter_bzip2(w);
    if (request.level >= 1 && request.level <= 9) {
      level_option = "bzip2:compression-level=" + std::to_string(request.level);
    }
  }
  if (!level_option.empty()) archive_write_set_options(w, level_option.c_str());
  archive_write_set_bytes_in_last_block(w, 1);
  if (archive_write_open_fd(w, fd) != ARCHIVE_OK) return fail(kArcErrorTempOpen, writer_errno());

  std::vector<char> buffer(kBlockSize);
  if (old) {
    for (;;) {
      archive_entry* entry = nullptr;
      const int r = old->Next(&entry);
      if (r == ARCHIVE_EOF) {
        // Nothing of a damaged stream goes into the new tarball.
        if (old->ChecksAsItReads() && !old->FinishCheckedStream()) return fail(kArcErrorCrc);
        break;
      }
      // A stop asked while the old tarball was read is the user's, not damage.
      if (r < ARCHIVE_WARN) {
        return fail(old->Stopped() ? kArcErrorUserCancel : ErrorCode(old->Get(), kArcErrorHeaderBroken));
      }
      const std::string name = old->Name(entry);
      // A folder's entry ("old/") is replaced by the folder added again ("old").
      const bool added_again =
          replaced.count(name) != 0 ||
          (name.size() > 1 && name.back() == '/' && replaced.count(name.substr(0, name.size() - 1)) != 0);
      if (added_again || (!removed.Empty() && removed.Selects(name))) {
        continue;
      }
      // A kept member is copied as a file is added: its bytes move the gauge and
      // a stop takes between any two blocks of it.
      const std::uint64_t size =
          archive_entry_size(entry) > 0 ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
      if (ProgressSays(kArcStateBegin, name, name, size, 0)) return fail(kArcErrorUserCancel);
      if (archive_write_header(w, entry) != ARCHIVE_OK) {
        return fail(kArcErrorCannotWrite, writer_errno());
      }
      std::uint64_t copied = 0;
      for (;;) {
        const la_ssize_t n = archive_read_data(old->Get(), buffer.data(), buffer.size());
        if (n < 0) return fail(old->Stopped() ? kArcErrorUserCancel : ErrorCode(old->Get(), kArcErrorCrc));
        if (n == 0) break;
        if (!WriteAll(w, buffer.data(), static_cast<size_t>(n))) {
          return fail(kArcErrorCannotWrite, writer_errno());
        }
        copied += static_cast<std::uint64_t>(n);
        if (ProgressSays(kArcStateProgress, name, name, size, copied)) return fail(kArcErrorUserCancel);
      }
    }
  }

  for (const std::string& file : request.add) {
    const std::string source =
        request.base_folder.empty() || file[0] == '/' ? file : JoinPath(request.base_folder, file);
    struct stat info;
    if (StatLongPath(source, info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)))
      return fail(kArcErrorFileNotExist);
    const std::string name = StoredName(file, request.use_paths);
    if (name.empty()) return fail(kArcErrorFileName);
    if (S_ISDIR(info.st_mode)) {
      // A folder named to the add (an empty one of a tree) is an entry of its
      // own, with no data; what it holds is named apart.
      if (!WriteFolderEntry(w, name, info)) return fail(kArcErrorCannotWrite, writer_errno());
      continue;
    }
    if (ProgressSays(kArcStateBegin, source, name, static_cast<std::uint64_t>(info.st_size), 0)) {
      return fail(kArcErrorUserCancel);
    }
    const int in = OpenLongPath(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(kArcErrorCannotRead, errno);
    // The header takes the file as it is now that it is open: its size is what is
    // stored, whatever comes after.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(in);
      return fail(kArcErrorCannotRead, errno);
    }
    const OpenFileStamp at_open = StampOpenFile(in);
    const auto named_changed = [&] {
      if (changed) changed->push_back({name, kArcErrorFileChanged});
    };
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry_copy_stat(entry.get(), &info);
    archive_entry_copy_pathname(entry.get(), name.c_str());
    archive_entry_set_uname(entry.get(), "");
    archive_entry_set_gname(entry.get(), "");
    if (archive_write_header(w, entry.get()) != ARCHIVE_OK) {
      close(in);
      return fail(kArcErrorCannotWrite, writer_errno());
    }
    std::int64_t left = info.st_size;
    while (left > 0) {
      const ssize_t n = read(in, buffer.data(), static_cast<size_t>(std::min<std::int64_t>(
                                                    left, static_cast<std::int64_t>(buffer.size()))));
      if (n <= 0) {
        const int cause = n < 0 ? errno : 0;
        close(in);
        // Cut short while it was read: what its header says cannot be stored.
        if (n == 0) named_changed();
        return fail(n == 0 ? kArcErrorFileChanged : kArcErrorCannotRead, cause);
      }
      if (!WriteAll(w, buffer.data(), static_cast<size_t>(n))) {
        close(in);
        return fail(kArcErrorCannotWrite, writer_errno());
      }
      left -= n;
      if (left > 0 && ProgressSays(kArcStateProgress, source, name, static_cast<std::uint64_t>(info.st_size),
                       static_cast<std::uint64_t>(info.st_size - left))) {
        close(in);
        return fail(kArcErrorUserCancel);
      }
    }
    // Grown or written to meanwhile: stored as it was read, and named.
    char more = 0;
    ssize_t beyond;
    do {
      beyond = read(in, &more, 1);
    } while (beyond < 0 && errno == EINTR);
    if (beyond > 0 || ChangedWhileRead(in, at_open, static_cast<std::uint64_t>(info.st_size)))
      named_changed();
    close(in);
  }
  if (archive_write_close(w) != ARCHIVE_OK) return fail(kArcErrorCannotWrite, writer_errno());
  if (fsync(fd) != 0) return fail(kArcErrorCannotWrite, errno);
  if (close(fd) != 0) {
    if (system_error) *system_error = errno;
    unlink(temp.c_str());
    return kArcErrorCannotWrite;
  }
  if (rename(temp.c_str(), FileBehindLinks(path).c_str()) != 0) {
    if (system_error) *system_error = errno;
    unlink(temp.c_str());
    return kArcErrorCannotWrite;
  }
  SendEnd();
  return changed && !changed->empty() ? kArcErrorFileChanged : 0;
}

}  // namespace quarno::arclib
