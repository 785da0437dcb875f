/*
 * Builds cabinets through the library's compression interface. Open fills parameters_ and creates
 * the context, AddFile and FlushCabinet work on that context, and Close destroys it; adding or
 * flushing without an open cabinet raises an error. During these calls the library comes back
 * through the static callbacks for file access, temporary names, progress and the next cabinet's
 * name. The callbacks catch exceptions and answer with a failure value, and CheckResult raises
 * what was recorded once the library has returned.
 */
#include "formats/cabinet/cabinet_writer.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "formats/cabinet/cabinet_errors.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

TCabinetWriter* Self(void* self) { return static_cast<TCabinetWriter*>(self); }

// Copies text into one of the library's 256-byte name fields.
void PutField(char (&field)[kCabNameFieldSize], const std::string& text, const char* what) {
  // One byte stays free for the closing zero, so 255 characters are the most that fit.
  if (text.size() >= kCabNameFieldSize) {
    throw ECabinetError(std::string("The cabinet's ") + what +
                            " is longer than 255 characters: " + text,
                        0, 0);
  }
  // The zero fill ends the text, as the copy below brings no terminator. It also wipes a longer
  // earlier name when CallGetNextCabinet reuses the field.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
}

// The first three letters of the program's file name, for temp names.
std::string TempPrefix() {
  char path[4096];
  // readlink adds no closing zero, so the string is built from the returned length. A failure
  // gives -1 and leads to the fallback name below.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string name = n > 0 ? ExtractFileName(std::string(path, static_cast<size_t>(n))) : "";
  if (name.empty()) name = "cab";
  // A program named "packer" gives "pac"; a name shorter than three letters is used whole.
  return name.substr(0, 3);
}

}  // namespace

// The window goes into the second byte: 21 (0x15) adds 0x1500 to the type. The range is not
// checked here; only the low eight bits are kept.
std::uint32_t MakeLzxCompression(int window) {
  return kCabCompressLzx | (static_cast<std::uint32_t>(window & 0xFF) << 8);
}

// Packs the 32-bit value into the library's 16 bits. Quantum level 7 and memory 20 (0x14) become
// 0x0070 and 0x1400, so the result is 0x1470 plus the type.
std::uint16_t CompressionTypeOf(std::uint32_t compression) {
  const std::uint32_t type = compression & 0xFF;
  if (type == kCabCompressQuantum) {
    const std::uint32_t level = (compression >> 16) & 0xFF;
    const std::uint32_t memory = (compression >> 24) & 0xFF;
    return static_cast<std::uint16_t>(type | ((level & 0x0F) << 4) | ((memory & 0x1F) << 8));
  }
  // The mask keeps bits 8-12, where MakeLzxCompression put the window: 0x1500 passes unchanged,
  // while everything above is dropped.
  return static_cast<std::uint16_t>(type | (compression & 0x1F00));
}

// Unlike Close, this does not call CheckResult, so errors while destroying the context go
// unreported. Call Close first to see them.
TCabinetWriter::~TCabinetWriter() {
  if (context_) FCIDestroy(context_);
}

void TCabinetWriter::Open(const std::string& cabinet_name, const std::string& disk_name,
                          std::uint32_t maximum_size, std::uint32_t folder_threshold,
                          int set_id) {
  // An error from the earlier cabinet is raised here, before anything of the new one is set up.
  Close();
  parameters_ = CabinetParameters{};
  parameters_.MaximumSize = maximum_size;
  parameters_.FolderThreshold = folder_threshold;
  // Copied at this point, so a change to the public field takes effect only with the next Open.
  parameters_.FailOnIncompressible = FailOnIncompressible;
  parameters_.SetId = static_cast<std::uint16_t>(set_id);
  // A text that is too long throws before the context exists, which leaves the writer closed.
  PutField(parameters_.DiskName, disk_name, "disk name");
  PutField(parameters_.CabinetName, ExtractFileName(cabinet_name), "file name");
  PutField(parameters_.CabinetPath, ExtractFilePath(cabinet_name), "folder");
  // Clears what an earlier cabinet left behind before the library gets the record's address.
  error_record_ = CabErrorRecord{};
  // The library is given the addresses of error_record_, parameters_ and the writer itself, so the
  // writer must stay where it is while a cabinet is open.
  context_ = FCICreate(&error_record_, CallFilePlaced, nullptr, nullptr, CallOpen, CallRead,
                       CallWrite, CallClose, CallSeek, CallDelete, CallGetTempFile,
                       &parameters_, this);
  CheckResult();
  if (!context_) throw ECabinetError(CabinetSide::kWriting, kFciErrorAllocFail, 0);
  // OnNote is looked at only here; setting it later does not register the callback for this
  // cabinet.
  if (OnNote) FCISetNoteCallback(context_, CallNote);
}

void TCabinetWriter::AddFile(const std::string& source_file, const std::string& name_in_cabinet,
                             std::uint32_t compression, bool execute) {
  if (!context_) throw ECabinetError("No cabinet is open", 0, 0);
  if (name_in_cabinet.size() >= kCabNameFieldSize) {
    throw ECabinetError("The name is longer than 255 characters: " + name_in_cabinet, 0, 0);
  }
  // The source file is opened through CallGetOpenInfo, which also supplies its date, time and
  // attributes.
  const bool ok = FCIAddFile(context_, source_file.c_str(), name_in_cabinet.c_str(), execute,
                             CallGetNextCabinet, CallStatus, CallGetOpenInfo,
                             CompressionTypeOf(compression));
  // The recorded error, or an exception kept by a callback, comes first; the general error below
  // is for a plain false with nothing recorded.
  CheckResult();
  if (!ok) throw ECabinetError(CabinetSide::kWriting, kFciErrorCompressorFail, 0);
}

void TCabinetWriter::FlushCabinet(bool get_next_cabinet) {
  if (!context_) throw ECabinetError("No cabinet is open", 0, 0);
  const bool ok = FCIFlushCabinet(context_, get_next_cabinet, CallGetNextCabinet, CallStatus);
  CheckResult();
  if (!ok) throw ECabinetError(CabinetSide::kWriting, kFciErrorCabinetFile, 0);
}

void TCabinetWriter::Close() {
  if (!context_) return;
  FCIDestroy(context_);
  // Cleared before CheckResult, which may throw: the writer then already counts as closed and the
  // destructor does not destroy the context again.
  context_ = nullptr;
  CheckResult();
}

// ---- callbacks: every one keeps exceptions from passing through the library ----

CabHandle TCabinetWriter::CallOpen(const char* name, int flags, int share, int* error,
                                   void* self) {
  try {
    // The library passes its own error variable here, so the handler's error number reaches it
    // directly.
    return Self(self)->Handler().Open(name, flags, share, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

unsigned TCabinetWriter::CallRead(CabHandle file, void* buffer, unsigned count, int* error,
                                  void* self) {
  try {
    return Self(self)->Handler().Read(file, buffer, count, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return static_cast<unsigned>(-1);
  }
}

unsigned TCabinetWriter::CallWrite(CabHandle file, const void* buffer, unsigned count,
                                   int* error, void* self) {
  try {
    return Self(self)->Handler().Write(file, buffer, count, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    // A count below the one asked for is how the library sees a failed write.
    return 0;
  }
}

int TCabinetWriter::CallClose(CabHandle file, int* error, void* self) {
  try {
    return Self(self)->Handler().Close(file, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

std::int64_t TCabinetWriter::CallSeek(CabHandle file, std::int64_t distance, int origin,
                                      int* error, void* self) {
  try {
    return Self(self)->Handler().Seek(file, distance, origin, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

int TCabinetWriter::CallDelete(const char* name, int* error, void* self) {
  try {
    return Self(self)->Handler().Delete(name, *error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

bool TCabinetWriter::CallGetTempFile(char* buffer, int size, void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    std::string name;
    // An event must both give a name and set success; one that does nothing makes the call fail.
    bool success = false;
    if (writer->OnGetTempFile) {
      writer->OnGetTempFile(writer, name, success);
    } else {
      name = CreateTempFileName(TempPrefix());
      success = true;
    }
    // The size includes the closing zero: with a 256-byte buffer a name of 255 characters fits and
    // one of 256 is refused.
    if (!success || static_cast<int>(name.size()) >= size) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
  } catch (...) {
    writer->KeepException(std::current_exception());
    return false;
  }
}

int TCabinetWriter::CallFilePlaced(CabinetParameters* parameters, const char* file_name,
                                   std::int64_t size, bool continuation, void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    bool abort = false;
    if (writer->OnFilePlacedEvent) {
      writer->OnFilePlacedEvent(writer, *parameters, file_name, size, continuation, abort);
    }
    // The answer to the library is 0 to go on and -1 to stop.
    return abort ? -1 : 0;
  } catch (...) {
    writer->KeepException(std::current_exception());
    return -1;
  }
}

bool TCabinetWriter::CallGetNextCabinet(CabinetParameters* parameters, std::uint32_t,
                                        void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    if (!writer->OnGetNextCabinet) return false;
    std::string name;
    // Starts as true, so an event that does not clear it refuses the next cabinet, just as having
    // no event does.
    bool abort = true;
    writer->OnGetNextCabinet(writer, parameters->CabinetNumber, name, abort);
    if (abort) return false;
    // The new name is written straight into the library's parameters. A part that is too long
    // throws, which is caught below and answered with false. The disk name stays as it was.
    PutField(parameters->CabinetName, ExtractFileName(name), "file name");
    PutField(parameters->CabinetPath, ExtractFilePath(name), "folder");
    return true;
  } catch (...) {
    writer->KeepException(std::current_exception());
    return false;
  }
}

std::int64_t TCabinetWriter::CallStatus(unsigned type, std::uint32_t value1,
                                        std::uint32_t value2, void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    // Picks the event by address, so an unknown type (null, answered with -1) stays distinct from
    // a known one that nobody listens to (answered with 0).
    const TCabinetStatusEvent* event = type == kFciStatusFile     ? &writer->OnFileStatus
                                       : type == kFciStatusFolder ? &writer->OnFolderStatus
                                       : type == kFciStatusCabinet ? &writer->OnCabinetStatus
                                                                   : nullptr;
    if (!event) return -1;
    if (*event) (*event)(writer, value1, value2);
    return 0;
  } catch (...) {
    writer->KeepException(std::current_exception());
    return -1;
  }
}

void TCabinetWriter::CallNote(const char* text, void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    if (writer->OnNote) writer->OnNote(writer, text ? text : "");
  } catch (...) {
    writer->KeepException(std::current_exception());
  }
}

CabHandle TCabinetWriter::CallGetOpenInfo(const char* name, std::uint16_t* date,
                                          std::uint16_t* time, std::uint16_t* attributes,
                                          int* error, void* self) {
  TCabinetWriter* writer = Self(self);
  try {
    if (writer->OnGetOpenInfo) {
      // An event that sets no handle is thereby reported as a failed open.
      CabHandle handle = -1;
      writer->OnGetOpenInfo(writer, name, *date, *time, *attributes, handle, *error);
      return handle;
    }
    *attributes = 0;
    if (writer->FileSupport) {
      // A negative result means the attributes could not be read; they then stay 0 and the file is
      // still opened.
      const int attr = FileGetAttr(name);
      if (attr >= 0) *attributes = static_cast<std::uint16_t>(attr & (faReadOnly | faHidden |
                                                                      faSysFile | faArchive));
    }
    // Opened through the same handler that CallRead and CallClose use, so the handle is valid for
    // them.
    const CabHandle handle =
        writer->Handler().Open(name, kCabOpenReadOnly | kCabOpenBinary, kCabShareDenyNone, *error);
    *date = 0;
    *time = 0;
    if (handle != -1 && writer->FileSupport) {
      const std::int32_t age = FileAge(name);
      // The age holds the date in its upper 16 bits and the time in its lower: 0x5A216000 gives
      // date 0x5A21 and time 0x6000. With -1 both stay 0, which TCabinetReader treats as no date.
      if (age != -1) {
        *date = static_cast<std::uint16_t>(static_cast<std::uint32_t>(age) >> 16);
        *time = static_cast<std::uint16_t>(age & 0xFFFF);
      }
    }
    return handle;
  } catch (...) {
    writer->KeepException(std::current_exception());
    return -1;
  }
}

}  // namespace quarno
