// The compression interface over libgcab. Sources are read through the
// caller's callbacks into memory, the cabinet is built there and written out
// through the caller's callbacks again, so no file is touched behind its back.
#include <gio/gio.h>
#include <libgcab.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/libs/cabinet/cabinet_api.hpp"

namespace quarno {

// State of one compression context, from FCICreate to FCIDestroy. FCIAddFile fills the current
// folder in memory; FCIFlushCabinet turns it into a cabinet, writes that out and leaves the
// context empty for the next one.
struct FciContext {
  // Belongs to the caller and is written on later failures too, so it must outlive the context;
  // may be null.
  CabErrorRecord* error = nullptr;
  FciFilePlacedFn file_placed = nullptr;
  FciOpenFn open = nullptr;
  FciReadFn read = nullptr;
  FciWriteFn write = nullptr;
  FciCloseFn close = nullptr;
  FciSeekFn seek = nullptr;
  FciDeleteFn remove = nullptr;
  FciGetTempFileFn get_temp_file = nullptr;
  CabinetParameters parameters;
  void* context = nullptr;
  // The folder of the cabinet being made (owned reference); at most one.
  std::vector<GCabFolder*> folders;
  int folder_type = -1;
  // Uncompressed bytes added since the last flush; 64 bits wide, so the size check in FCIAddFile
  // cannot wrap.
  std::uint64_t folder_bytes = 0;
  FciNoteFn note = nullptr;
  bool substitution_said = false;
};

namespace {

// Fills the caller's record, if there is one, and returns false so that a caller can fail in one
// statement. A successful call does not clear an earlier failure; only FCICreate resets the
// record.
bool Fail(FciContext* fci, int code, int type = 0) {
  if (fci->error) {
    fci->error->Operation = code;
    fci->error->Type = type;
    fci->error->Error = true;
  }
  return false;
}

// Drops our references and resets the folder state, so the next FCIAddFile starts a new folder
// with its own compression type.
void ReleaseFolders(FciContext* fci) {
  for (GCabFolder* folder : fci->folders) g_object_unref(folder);
  fci->folders.clear();
  fci->folder_type = -1;
  fci->folder_bytes = 0;
}

constexpr const char* kSubstitutionNote =
    "Quantum and LZX are not written here; MSZIP is used instead";

// libgcab writes no Quantum or LZX: said once per cabinet to the caller, or
// once per run on standard error.
void NoteSubstitutedCompression(FciContext* fci) {
  if (fci->note) {
    if (fci->substitution_said) return;
    fci->substitution_said = true;
    fci->note(kSubstitutionNote, fci->context);
    return;
  }
  // Shared by all contexts without a callback, unlike the flag above, which belongs to one
  // context.
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "cabinet: %s\n", kSubstitutionNote);
}

// Unpacks the DOS fields: date 0x5A8F gives year 1980 + 45, month 4, day 15, so 2025-04-15. Time
// counts seconds in steps of two. The caller owns the result.
GDateTime* DosDateTime(std::uint16_t date, std::uint16_t time) {
  int year = 1980 + (date >> 9);
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  int hour = time >> 11;
  int minute = (time >> 5) & 0x3F;
  int second = (time & 0x1F) * 2;
  // A zero date has month 0 and ends here as 1980-01-01 00:00:00. A stored seconds value of 30 or
  // 31 would mean 60 or 62 and is refused as well.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
    year = 1980;
    month = 1;
    day = 1;
    hour = minute = second = 0;
  }
  GDateTime* value = g_date_time_new_utc(year, month, day, hour, minute, second);
  // The range check lets through days the month lacks, such as 31 February; GLib answers those
  // with null, and the same 1980 date stands in.
  if (value == nullptr) value = g_date_time_new_utc(1980, 1, 1, 0, 0, 0);
  return value;
}

}  // namespace

FciHandle FCICreate(CabErrorRecord* error, FciFilePlacedFn file_placed, CabAllocFn, CabFreeFn,
                    FciOpenFn open, FciReadFn read, FciWriteFn write, FciCloseFn close,
                    FciSeekFn seek, FciDeleteFn remove, FciGetTempFileFn get_temp_file,
                    CabinetParameters* parameters, void* context) {
  // Cleared first, so a record left over from an earlier context does not read as a failure of
  // this one.
  if (error) *error = CabErrorRecord{};
  if (!open || !read || !write || !close || !parameters) {
    if (error) *error = CabErrorRecord{kFciErrorAllocFail, 0, true};
    return nullptr;
  }
  auto* fci = new FciContext;
  fci->error = error;
  fci->file_placed = file_placed;
  fci->open = open;
  fci->read = read;
  fci->write = write;
  fci->close = close;
  fci->seek = seek;
  fci->remove = remove;
  fci->get_temp_file = get_temp_file;
  // A copy: later changes to the caller's struct have no effect, but file_placed receives a
  // pointer to this copy, and what it changes there is used by the flush.
  fci->parameters = *parameters;
  fci->context = context;
  return fci;
}

// Reads the whole source into memory before touching the folder, so a source that cannot be opened
// or read leaves the files added so far as they were.
bool FCIAddFile(FciHandle fci, const char* source_file, const char* name_in_cabinet,
                bool execute, FciGetNextCabinetFn, FciStatusFn status,
                FciGetOpenInfoFn get_open_info, std::uint16_t compression) {
  if (!fci) return false;
  if (!source_file || !name_in_cabinet || !get_open_info) return Fail(fci, kFciErrorOpenSource);
  // The cabinet format keeps names of at most 255 bytes.
  if (std::strlen(name_in_cabinet) == 0 || std::strlen(name_in_cabinet) >= kCabNameFieldSize) {
    return Fail(fci, kFciErrorOpenSource);
  }
  // Only the low nibble picks the method: 0x1503 is masked to 3, LZX, and then becomes MSZIP. The
  // level and window bits are dropped.
  int type = compression & kCabCompressTypeMask;
  if (type > kCabCompressLzx) return Fail(fci, kFciErrorBadCompressionType);
  if (type == kCabCompressQuantum || type == kCabCompressLzx) {
    NoteSubstitutedCompression(fci);
    type = kCabCompressMszip;
  }

  std::uint16_t date = 0, time = 0, attributes = 0;
  int system_error = 0;
  CabHandle file = get_open_info(source_file, &date, &time, &attributes, &system_error,
                                 fci->context);
  if (file == -1) return Fail(fci, kFciErrorOpenSource, system_error);
  std::string data;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    system_error = 0;
    unsigned got = fci->read(file, buffer.data(), static_cast<unsigned>(buffer.size()),
                             &system_error, fci->context);
    // The read callback returns unsigned, so its -1 arrives as the largest value and must be
    // tested before the count is used.
    if (got == static_cast<unsigned>(-1)) {
      fci->close(file, &system_error, fci->context);
      return Fail(fci, kFciErrorReadSource, system_error);
    }
    if (got == 0) break;
    data.append(buffer.data(), got);
    // Checked after each block of at most 64 KiB, so an oversized source is given up early instead
    // of being read to its end.
    if (data.size() > 0x7FFFFFFFu) {
      fci->close(file, &system_error, fci->context);
      return Fail(fci, kFciErrorReadSource, EFBIG);
    }
  }
  fci->close(file, &system_error, fci->context);

  // libgcab writes one folder per cabinet: the first file decides its type, and
  // the folder threshold cannot start another one.
  if (fci->folders.empty()) {
    GCabFolder* folder =
        gcab_folder_new(type == kCabCompressNone ? GCAB_COMPRESSION_NONE : GCAB_COMPRESSION_MSZIP);
    fci->folders.push_back(folder);
    fci->folder_type = type;
    fci->folder_bytes = 0;
  }

  // A cabinet's offsets are 32-bit: a folder past 2 GiB cannot be written.
  if (fci->folder_bytes + data.size() > 0x7FFFFFFFu) return Fail(fci, kFciErrorCabinetFile, EFBIG);

  // GLib copies the data here and the entry holds its own reference, so neither our reference nor
  // the local string has to live until the flush.
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GCabFile* entry = gcab_file_new_with_bytes(name_in_cabinet, bytes);
  g_bytes_unref(bytes);
  // The mask also drops the directory bit: 0x31 is stored as 0x21.
  std::uint32_t stored_attributes = attributes & 0x27;  // read-only, hidden, system, archive
  if (execute) stored_attributes |= GCAB_FILE_ATTRIBUTE_EXEC;
  gcab_file_set_attributes(entry, stored_attributes);
  GDateTime* stamp = DosDateTime(date, time);
  gcab_file_set_date_time(entry, stamp);
  g_date_time_unref(stamp);
  GError* error = nullptr;
  const bool added = gcab_folder_add_file(fci->folders.back(), entry, FALSE, nullptr, &error);
  // The folder keeps its own reference to an added entry, so ours goes whether the call worked or
  // not.
  g_object_unref(entry);
  if (!added) {
    if (error) g_error_free(error);
    return Fail(fci, kFciErrorCompressorFail);
  }
  fci->folder_bytes += data.size();

  // Told only once the file is in the folder and counted.
  if (fci->file_placed &&
      fci->file_placed(&fci->parameters, name_in_cabinet, static_cast<std::int64_t>(data.size()),
                       false, fci->context) == -1) {
    return Fail(fci, kFciErrorUserAbort);
  }
  const auto size32 = static_cast<std::uint32_t>(data.size());
  if (status && status(kFciStatusFile, size32, size32, fci->context) == -1) {
    return Fail(fci, kFciErrorUserAbort);
  }
  return true;
}

// Builds the cabinet in memory, patches its header, then sends it through the caller's callbacks.
// The folder is released on success and on failure alike, so after a failed flush the files must
// be added again.
bool FCIFlushCabinet(FciHandle fci, bool, FciGetNextCabinetFn, FciStatusFn status) {
  if (!fci) return false;
  if (status && !fci->folders.empty() &&
      status(kFciStatusFolder, static_cast<std::uint32_t>(fci->folder_bytes),
             static_cast<std::uint32_t>(fci->folder_bytes), fci->context) == -1) {
    ReleaseFolders(fci);
    return Fail(fci, kFciErrorUserAbort);
  }
  GCabCabinet* cabinet = gcab_cabinet_new();
  GError* error = nullptr;
  for (GCabFolder* folder : fci->folders) {
    if (!gcab_cabinet_add_folder(cabinet, folder, &error)) {
      if (error) g_error_free(error);
      g_object_unref(cabinet);
      ReleaseFolders(fci);
      return Fail(fci, kFciErrorCompressorFail);
    }
  }
  GOutputStream* memory = g_memory_output_stream_new_resizable();
  // A memory stream lets the header be patched before the first byte reaches the caller.
  const bool written =
      gcab_cabinet_write_simple(cabinet, memory, nullptr, nullptr, nullptr, &error);
  g_object_unref(cabinet);
  ReleaseFolders(fci);
  if (!written) {
    if (error) g_error_free(error);
    g_object_unref(memory);
    return Fail(fci, kFciErrorCompressorFail);
  }
  g_output_stream_close(memory, nullptr, nullptr);
  // The bytes still belong to the stream, so it may be released only after the write loop.
  auto* data = static_cast<unsigned char*>(
      g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory)));
  const gsize size = g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory));
  // The set id and the cabinet's number in its set live in the header.
  if (size >= 36) {
    // Both numbers are 16-bit, low byte first: set id 0x1234 becomes 34 12. The size check above
    // keeps offset 35 inside the buffer.
    data[32] = static_cast<unsigned char>(fci->parameters.SetId & 0xFF);
    data[33] = static_cast<unsigned char>(fci->parameters.SetId >> 8);
    data[34] = static_cast<unsigned char>(fci->parameters.CabinetNumber & 0xFF);
    data[35] = static_cast<unsigned char>((fci->parameters.CabinetNumber >> 8) & 0xFF);
  }

  // Joined as they stand, so CabinetPath must bring its trailing separator.
  const std::string target =
      std::string(fci->parameters.CabinetPath) + fci->parameters.CabinetName;
  int system_error = 0;
  CabHandle file = fci->open(target.c_str(),
                             kCabOpenCreate | kCabOpenTruncate | kCabOpenReadWrite |
                                 kCabOpenBinary,
                             kCabPermissionReadWrite, &system_error, fci->context);
  if (file == -1) {
    g_object_unref(memory);
    return Fail(fci, kFciErrorCabinetFile, system_error);
  }
  gsize done = 0;
  bool ok = true;
  while (done < size) {
    // Blocks of at most 1 MiB keep the count within unsigned: 2.5 MiB goes out as 1, 1 and 0.5
    // MiB.
    const unsigned chunk = static_cast<unsigned>(std::min<gsize>(size - done, 1 << 20));
    system_error = 0;
    const unsigned put = fci->write(file, data + done, chunk, &system_error, fci->context);
    // A short write counts as failure, and so does -1; the rest is not retried.
    if (put != chunk) {
      ok = false;
      break;
    }
    done += chunk;
  }
  int close_error = 0;
  // The close comes first in the condition so that it runs even after a failed write. Its error is
  // reported only if the writes succeeded, so the first failure is the one kept.
  if (fci->close(file, &close_error, fci->context) != 0 && ok) {
    ok = false;
    system_error = close_error;
  }
  g_object_unref(memory);
  if (!ok) return Fail(fci, kFciErrorCabinetFile, system_error);
  // The cabinet is already written, so the answer is ignored and cannot abort.
  if (status) {
    status(kFciStatusCabinet, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size),
           fci->context);
  }
  // Advances only after a complete write, so a failed flush does not use up a number.
  ++fci->parameters.CabinetNumber;
  return true;
}

// Set it before the first FCIAddFile; a substitution noted earlier goes to standard error.
void FCISetNoteCallback(FciHandle fci, FciNoteFn note) {
  if (fci) fci->note = note;
}

// Does not flush: files added since the last FCIFlushCabinet are dropped.
bool FCIDestroy(FciHandle fci) {
  if (!fci) return false;
  ReleaseFolders(fci);
  delete fci;
  return true;
}

}  // namespace quarno
