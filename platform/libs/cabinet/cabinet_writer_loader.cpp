// The compression interface as the program sees it: each call goes to
// cabinet_writer.so, loaded from the program's folder at the first cabinet
// made. Without that file no cabinet can be made; FCICreate says so.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/base/special_folders.hpp"
#include "platform/libs/cabinet/cabinet_writer_table.hpp"

namespace quarno {

namespace {

// Loaded once and kept: the GObject types libgcab registers cannot be unloaded.
const CabinetWriterTable* Writer() {
  static const CabinetWriterTable* const table = []() -> const CabinetWriterTable* {
    const std::string path = ProgramFolder() + kCabinetWriterFile;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      std::fprintf(stderr, "quarno: cannot load %s: %s\n", path.c_str(), ::dlerror());
      return nullptr;
    }
    auto entry = reinterpret_cast<decltype(&QuarnoCabinetWriter)>(
        ::dlsym(handle, kCabinetWriterEntry));
    return entry ? entry() : nullptr;
  }();
  return table;
}

}  // namespace

FciHandle FCICreate(CabErrorRecord* error, FciFilePlacedFn file_placed, CabAllocFn alloc,
                    CabFreeFn free, FciOpenFn open, FciReadFn read, FciWriteFn write,
                    FciCloseFn close, FciSeekFn seek, FciDeleteFn remove,
                    FciGetTempFileFn get_temp_file, CabinetParameters* parameters,
                    void* context) {
  const CabinetWriterTable* writer = Writer();
  if (writer == nullptr) {
    if (error) *error = CabErrorRecord{kFciErrorAllocFail, 0, true};
    return nullptr;
  }
  return writer->create(error, file_placed, alloc, free, open, read, write, close, seek, remove,
                        get_temp_file, parameters, context);
}

// A handle exists only when the writer was loaded.
bool FCIAddFile(FciHandle fci, const char* source_file, const char* name_in_cabinet,
                bool execute, FciGetNextCabinetFn get_next_cabinet, FciStatusFn status,
                FciGetOpenInfoFn get_open_info, std::uint16_t compression) {
  if (!fci) return false;
  return Writer()->add_file(fci, source_file, name_in_cabinet, execute, get_next_cabinet, status,
                            get_open_info, compression);
}

bool FCIFlushCabinet(FciHandle fci, bool get_next_cabinet, FciGetNextCabinetFn next_cabinet,
                     FciStatusFn status) {
  if (!fci) return false;
  return Writer()->flush_cabinet(fci, get_next_cabinet, next_cabinet, status);
}

bool FCIDestroy(FciHandle fci) {
  if (!fci) return false;
  return Writer()->destroy(fci);
}

void FCISetNoteCallback(FciHandle fci, FciNoteFn note) {
  if (fci) Writer()->set_note_callback(fci, note);
}

}  // namespace quarno
