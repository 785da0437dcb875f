/*
 * Walks an ACE archive entry by entry through functions of a library loaded at run time, and tells
 * the owner what it meets through events. ListArchive loads the library, opens the archive with
 * this object as the user pointer, then pairs each header read with a process call until a read
 * returns non-zero. The static callbacks get the object back from that pointer and share its
 * current header and byte count. Once the library is loaded, the listing leaves through
 * CloseAndFree, so the next one starts afresh.
 */
#include "formats/ace/ace_archive.hpp"

#include <cstring>

#include "platform/base/paths.hpp"

namespace quarno {

TAceArchive::~TAceArchive() { CloseAndFree(); }

bool TAceArchive::LoadLibrary() {
  if (library_.IsLoaded()) return true;
  // The folder's separator is not doubled.
  const std::string path =
      Path2UnAceDll.empty() ? std::string("unace.dll")
                            : IncludeTrailingPathDelimiter(Path2UnAceDll) + "unace.dll";
  library_ = DynamicLibrary::Load(path);
  if (!library_.IsLoaded()) return false;
  open_ = library_.Function<AceOpenArchiveFn>("ACEOpenArchive");
  close_ = library_.Function<AceCloseArchiveFn>("ACECloseArchive");
  read_header_ = library_.Function<AceReadHeaderFn>("ACEReadHeader");
  process_file_ = library_.Function<AceProcessFileFn>("ACEProcessFile");
  set_password_ = library_.Function<AceSetPasswordFn>("ACESetPassword");
  // A library that lacks one entry point is unloaded again, so a loaded library_ means that all
  // five pointers can be called.
  if (!open_ || !close_ || !read_header_ || !process_file_ || !set_password_) {
    library_.Unload();
    return false;
  }
  return true;
}

void TAceArchive::CloseAndFree() {
  // The close function lives in the library, so it must run before the unload; the pointers are
  // cleared because they would dangle afterwards.
  if (archive_ && close_) close_(archive_);
  archive_ = nullptr;
  library_.Unload();
  open_ = nullptr;
  close_ = nullptr;
  read_header_ = nullptr;
  process_file_ = nullptr;
  set_password_ = nullptr;
}

int TAceArchive::ProcessData(void* user, const unsigned char*, int size) {
  auto* self = static_cast<TAceArchive*>(user);
  // The count runs over the whole listing, not per entry: blocks of 100 and 50 bytes are reported
  // as 100, then 150.
  self->bytes_so_far_ += size;
  if (self->OnProcessData) self->OnProcessData(self, self->current_, self->bytes_so_far_, size);
  return self->Stop ? 0 : 1;
}

int TAceArchive::VolumeChange(void* user, const char* volume_name, int mode) {
  auto* self = static_cast<TAceArchive*>(user);
  if (!self->OnVolumeChange) return 0;
  return self->OnVolumeChange(self, volume_name ? volume_name : "", mode);
}

int TAceArchive::ListArchive() {
  if (!LoadLibrary()) {
    Error(kAceLibraryMissing);
    return kAceLibraryMissing;
  }
  int result = 0;
  bytes_so_far_ = 0;
  if (!archive_) {
    AceOpenArchiveRecord open{};
    open.ArchiveName = Archivefilename.c_str();
    open.OpenMode = 0;
    open.VolumeChange = VolumeChange;
    open.ProcessData = ProcessData;
    open.User = this;
    archive_ = open_(&open);
    if (!archive_ || open.OpenResult != 0) {
      // A null handle may come with an OpenResult of zero, which must not be returned as if it
      // were success.
      result = open.OpenResult != 0 ? open.OpenResult : kAceCannotOpen;
      Error(result);
      CloseAndFree();
      return result;
    }
  } else {
    result = 255;
  }

  int read = 0;
  for (;;) {
    current_ = AceHeaderRecord{};
    read = read_header_(archive_, &current_);
    if (Stop) {
      Stop = false;
      CloseAndFree();
      return kAceStopped;
    }
    if (read != 0) break;
    // A name the record could not hold whole is not shown cut short.
    if (current_.FileNameSize >= sizeof current_.FileName) {
      Error(kAceNameTooLong);
      const int skipped = process_file_(archive_, 0, nullptr);
      if (skipped != 0) {
        Error(skipped);
        CloseAndFree();
        return skipped;
      }
      continue;
    }
    if (OnListing) OnListing(this, current_);
    if ((current_.Flags & 0x4000) && OnReqPassword) {
      std::string password;
      OnReqPassword(this, current_, password);
      if (!password.empty()) set_password_(archive_, password.c_str());
    }
    const int processed = process_file_(archive_, 0, nullptr);
    // A failed entry is reported too, with Success false, before the listing ends on its code.
    if (OnList) OnList(this, current_, processed == 0);
    if (processed != 0) {
      Error(processed);
      CloseAndFree();
      return processed;
    }
  }
  // OnError gets the raw code even at the ordinary end; the return value keeps the stop and end
  // codes and turns other ones into kAceEndOfLoop.
  Error(read);
  result = (read == kAceStopped || read == kAceEndOfArchive) ? read : kAceEndOfLoop;
  CloseAndFree();
  return result;
}

}  // namespace quarno
