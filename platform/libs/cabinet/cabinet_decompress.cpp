// The decompression interface over libmspack. libmspack does its file input and
// output through a table of routines; ours forwards each one to the caller's
// callbacks, and the output of one member goes to the handle that the caller's
// copy notification returned.
#include <mspack.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/libs/cabinet/cabinet_api.hpp"

namespace quarno {

namespace {

// The name libmspack is told to write a member to: it stands for the handle of
// the current copy notification.
constexpr const char* kMemberOutput = "\x01member-output";


struct CabinetSystem;

struct CabinetFile {
  // libmspack passes only the file to its read, write, seek, tell and close routines, so each file
  // carries the way back to the caller's callbacks.
  CabinetSystem* system = nullptr;
  CabHandle handle = -1;
  bool borrowed = false;  // the caller's output handle: the caller closes it
};

}  // namespace

struct FdiContext {
  FdiOpenFn open = nullptr;
  FdiReadFn read = nullptr;
  FdiWriteFn write = nullptr;
  FdiCloseFn close = nullptr;
  FdiSeekFn seek = nullptr;
  int cpu_type = 0;
  // Belongs to the caller and may be null. It is written during later FDICopy calls, so it has to
  // live as long as the handle.
  CabErrorRecord* error = nullptr;
  void* context = nullptr;
};

namespace {

struct CabinetSystem {
  // Must stay the first member: libmspack hands SystemOpen a pointer to this table, which is cast
  // back to the CabinetSystem around it.
  mspack_system table{};
  FdiContext* fdi = nullptr;
  // Set only while a member is being extracted, -1 at other times.
  CabHandle output = -1;
};

// The mspack_file that libmspack carries around is really a CabinetFile. Reading goes through the
// caller's open callback; writing is allowed only to kMemberOutput, which opens nothing and wraps
// the handle already in system->output. Other modes and other write names get null, libmspack's
// sign of a failed open.
mspack_file* SystemOpen(mspack_system* self, const char* name, int mode) {
  auto* system = reinterpret_cast<CabinetSystem*>(self);
  auto* file = new CabinetFile;
  file->system = system;
  if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(name, kMemberOutput) == 0) {
    file->handle = system->output;
    file->borrowed = true;
    return reinterpret_cast<mspack_file*>(file);
  }
  if (mode != MSPACK_SYS_OPEN_READ) {
    delete file;
    return nullptr;
  }
  FdiContext* fdi = system->fdi;
  file->handle = fdi->open(name, kCabOpenReadOnly | kCabOpenBinary, 0, fdi->context);
  if (file->handle == -1) {
    delete file;
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

void SystemClose(mspack_file* handle) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  if (!file) return;
  // A borrowed handle stays open here, because FDICopy still passes it to the caller in the
  // notification that ends the member.
  if (!file->borrowed) file->system->fdi->close(file->handle, file->system->fdi->context);
  delete file;
}

int SystemRead(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  if (!file || bytes < 0) return -1;
  FdiContext* fdi = file->system->fdi;
  unsigned got = fdi->read(file->handle, buffer, static_cast<unsigned>(bytes), fdi->context);
  // The callback's count is unsigned, so its failure value -1 arrives as the largest unsigned
  // number. A count above the request is refused too, as the buffer has room for only that many
  // bytes. A shorter read is passed on as it is.
  if (got == static_cast<unsigned>(-1) || got > static_cast<unsigned>(bytes)) return -1;
  return static_cast<int>(got);
}

int SystemWrite(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  if (!file || bytes < 0) return -1;
  FdiContext* fdi = file->system->fdi;
  unsigned put = fdi->write(file->handle, buffer, static_cast<unsigned>(bytes), fdi->context);
  // A partial write, say 100 of 512 bytes, counts as a failure, so a member cut short is not taken
  // for a whole one.
  if (put != static_cast<unsigned>(bytes)) return -1;
  return bytes;
}

int SystemSeek(mspack_file* handle, off_t offset, int mode) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  if (!file) return -1;
  int origin = mode == MSPACK_SYS_SEEK_CUR   ? kCabSeekCurrent
               : mode == MSPACK_SYS_SEEK_END ? kCabSeekEnd
                                             : kCabSeekStart;
  FdiContext* fdi = file->system->fdi;
  // The callback answers with the new position, while libmspack expects 0 for success, so a
  // position such as 4096 must not be passed through.
  return fdi->seek(file->handle, offset, origin, fdi->context) < 0 ? -1 : 0;
}

off_t SystemTell(mspack_file* handle) {
  auto* file = reinterpret_cast<CabinetFile*>(handle);
  if (!file) return -1;
  FdiContext* fdi = file->system->fdi;
  // Moving by zero from the current place changes nothing and returns the position.
  return static_cast<off_t>(fdi->seek(file->handle, 0, kCabSeekCurrent, fdi->context));
}

// The table needs a message routine, so this one drops the text; errors are read from result codes
// instead.
void SystemMessage(mspack_file*, const char*, ...) {}

void* SystemAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void SystemFree(void* memory) { std::free(memory); }
// libmspack gives the source first and the target second, the reverse of memmove.
void SystemCopy(void* source, void* target, size_t bytes) { std::memmove(target, source, bytes); }

// Returns false in every case, so that callers can record the error and leave in one statement.
// The record is optional.
bool Fail(FdiContext* fdi, int code, int type = 0) {
  if (fdi->error) {
    fdi->error->Operation = code;
    fdi->error->Type = type;
    fdi->error->Error = true;
  }
  return false;
}

int ErrorOfOpen(int mspack_error) {
  switch (mspack_error) {
    case MSPACK_ERR_OPEN: return kFdiErrorCabinetNotFound;
    case MSPACK_ERR_SIGNATURE: return kFdiErrorNotACabinet;
    case MSPACK_ERR_NOMEMORY: return kFdiErrorAllocFail;
    default: return kFdiErrorCorruptCabinet;
  }
}

bool KnownCompression(const mscabd_file& file) {
  // comp_type holds parameters of the method beside its number, so it is masked before the
  // comparison.
  return file.folder && (file.folder->comp_type & kCabCompressTypeMask) <= kCabCompressLzx;
}

// libmspack says "data format" both for a folder of an unknown method and for a
// data block whose sizes are wrong: the folder's method tells them apart.
int ErrorOfExtract(int mspack_error, const mscabd_file& file) {
  switch (mspack_error) {
    case MSPACK_ERR_OPEN:
    case MSPACK_ERR_WRITE: return kFdiErrorTargetFile;
    case MSPACK_ERR_NOMEMORY: return kFdiErrorAllocFail;
    case MSPACK_ERR_DECRUNCH: return kFdiErrorDecompressorFail;
    case MSPACK_ERR_CHECKSUM: return kFdiErrorChecksum;
    case MSPACK_ERR_DATAFORMAT:
      return KnownCompression(file) ? kFdiErrorDamagedData : kFdiErrorBadCompressionType;
    default: return kFdiErrorCorruptCabinet;
  }
}

// A failure of the member's own data, after which the next member (of another
// folder, or one that lies before the damage) may still be whole. Failures to
// write or to get memory end the walk.
bool FailureOfTheMember(int code) {
  return code != kFdiErrorTargetFile && code != kFdiErrorAllocFail;
}

// Year since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 2024-03-15 gives 44, 3 and
// 15, packed as 0x586F. Seven bits end at 2107; a year outside the range gives 0.
std::uint16_t DosDate(const mscabd_file& file) {
  if (file.date_y < 1980 || file.date_y > 2107) return 0;
  return static_cast<std::uint16_t>(((file.date_y - 1980) << 9) | ((file.date_m & 0x0F) << 5) |
                                    (file.date_d & 0x1F));
}

// Hours, minutes and seconds in 5, 6 and 5 bits. Seconds are stored halved, so 13:45:30 packs 13,
// 45 and 15 into 0x6DAF and an odd second loses one.
std::uint16_t DosTime(const mscabd_file& file) {
  return static_cast<std::uint16_t>(((file.time_h & 0x1F) << 11) | ((file.time_m & 0x3F) << 5) |
                                    ((file.time_s / 2) & 0x1F));
}

// Owns the decompressor and the cabinets it opened.
struct Session {
  CabinetSystem system;
  mscab_decompressor* decompressor = nullptr;
  std::vector<mscabd_cabinet*> opened;
  // Cabinets are closed through the decompressor, so they go first. This body runs before the
  // members are destroyed, so the table in system is still there for libmspack's last calls.
  ~Session() {
    if (!decompressor) return;
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      decompressor->close(decompressor, *it);
    }
    mspack_destroy_cab_decompressor(decompressor);
  }
};

}  // namespace

// The allocation callbacks are ignored, and all five file callbacks are required. The returned
// handle belongs to the caller and is freed by FDIDestroy.
FdiHandle FDICreate(CabAllocFn, CabFreeFn, FdiOpenFn open, FdiReadFn read, FdiWriteFn write,
                    FdiCloseFn close, FdiSeekFn seek, int cpu_type, CabErrorRecord* error,
                    void* context) {
  if (error) *error = CabErrorRecord{};
  if (!open || !read || !write || !close || !seek) {
    if (error) *error = CabErrorRecord{kFdiErrorAllocFail, 0, true};
    return nullptr;
  }
  auto* fdi = new FdiContext;
  fdi->open = open;
  fdi->read = read;
  fdi->write = write;
  fdi->close = close;
  fdi->seek = seek;
  fdi->cpu_type = cpu_type;
  fdi->error = error;
  fdi->context = context;
  return fdi;
}

// Opens one cabinet, announces it, then offers its members in order to notify. True means that
// each member was either skipped or unpacked and accepted. Each early return lets the Session
// release the cabinet and decompressor.
bool FDICopy(FdiHandle fdi, const char* cabinet_name, const char* cabinet_path, int,
             FdiNotifyFn notify, void* user) {
  if (!fdi || !cabinet_name || !cabinet_path || !notify) return false;
  if (fdi->error) *fdi->error = CabErrorRecord{};

  Session session;
  session.system.fdi = fdi;
  mspack_system& table = session.system.table;
  table.open = SystemOpen;
  table.close = SystemClose;
  table.read = SystemRead;
  table.write = SystemWrite;
  table.seek = SystemSeek;
  table.tell = SystemTell;
  table.message = SystemMessage;
  table.alloc = SystemAlloc;
  table.free = SystemFree;
  table.copy = SystemCopy;
  // The table is filled before this call because libmspack refuses one with missing routines.
  session.decompressor = mspack_create_cab_decompressor(&table);
  if (!session.decompressor) return Fail(fdi, kFdiErrorAllocFail);
  mscab_decompressor* cabd = session.decompressor;

  char folder[kCabNameFieldSize] = {};
  std::strncpy(folder, cabinet_path, kCabNameFieldSize - 1);
  // No separator is added between the two, so cabinet_path has to end in its own.
  std::string full = std::string(folder) + cabinet_name;
  mscabd_cabinet* cab = cabd->open(cabd, full.c_str());
  if (!cab) return Fail(fdi, ErrorOfOpen(cabd->last_error(cabd)));
  session.opened.push_back(cab);

  FdiNotification note;
  note.Context = user;
  note.Text1 = cab->nextname ? cab->nextname : "";
  note.Text2 = cab->nextinfo ? cab->nextinfo : "";
  note.Text3 = folder;
  note.SetId = cab->set_id;
  note.CabinetNumber = cab->set_index;
  if (notify(kFdiCabinetInfo, &note) == -1) return Fail(fdi, kFdiErrorUserAbort);

  // Cabinets of a set are not joined: libmspack's joining frees shared
  // folder data twice on crafted input. A member that continues in the next
  // cabinet fails to unpack and is reported as a damaged cabinet.
  int first_failure = kFdiErrorNone;
  for (mscabd_file* file = cab->files; file; file = file->next) {
    FdiNotification copy;
    copy.Context = user;
    copy.Text1 = file->filename;
    copy.Size = file->length;
    copy.Date = DosDate(*file);
    copy.Time = DosTime(*file);
    copy.Attributes = static_cast<std::uint16_t>(file->attribs);
    copy.SetId = cab->set_id;
    copy.CabinetNumber = cab->set_index;
    // The answer has three meanings: -1 stops the run, 0 skips the member, and another value is
    // the handle to write it to.
    const CabHandle target = notify(kFdiCopyFile, &copy);
    if (target == -1) return Fail(fdi, kFdiErrorUserAbort);
    if (target == 0) continue;
    // Must be set before extract, since libmspack opens kMemberOutput, and so reaches SystemOpen,
    // from inside that call.
    session.system.output = target;
    const int result = cabd->extract(cabd, file, kMemberOutput);
    session.system.output = -1;
    if (result != MSPACK_ERR_OK) {
      const int code = ErrorOfExtract(result, *file);
      if (!FailureOfTheMember(code)) return Fail(fdi, code);
      FdiNotification failed;
      failed.Context = user;
      failed.Text1 = file->filename;
      // The handle was not closed on this side, so it goes back to the caller with the failure.
      failed.File = target;
      failed.ErrorCode = code;
      if (notify(kFdiCopyFailed, &failed) == -1) return Fail(fdi, kFdiErrorUserAbort);
      // Later failures do not replace the first. If the second member fails its checksum and the
      // fourth fails to unpack, the run goes on to the end and then reports the checksum.
      if (first_failure == kFdiErrorNone) first_failure = code;
      continue;
    }
    FdiNotification close;
    close.Context = user;
    close.Text1 = file->filename;
    close.File = target;
    close.Date = copy.Date;
    close.Time = copy.Time;
    close.Attributes = copy.Attributes;
    // In this notification Size is no length: 1 tells the caller that the member is marked to be
    // run after extraction.
    close.Size = (file->attribs & MSCAB_ATTRIB_EXEC) ? 1 : 0;
    // Here 0 is the answer that stops the run, unlike the copy notification, where 0 only skips.
    if (notify(kFdiCloseFileInfo, &close) == 0) return Fail(fdi, kFdiErrorUserAbort);
  }
  if (first_failure != kFdiErrorNone) return Fail(fdi, first_failure);
  return true;
}

bool FDIDestroy(FdiHandle fdi) {
  if (!fdi) return false;
  delete fdi;
  return true;
}

}  // namespace quarno
