// The compression interface is built into a shared object of its own beside the
// program, loaded at the first cabinet written: libgcab brings GIO, GObject and
// GLib, whose loading and set-up would otherwise weigh on every start of the
// program, including the many that never write a cabinet.
#pragma once

#include "platform/libs/cabinet/cabinet_api.hpp"

namespace quarno {

// The file, in the program's folder, and its one entry point, which returns the
// table below.
inline constexpr const char* kCabinetWriterFile = "cabinet_writer.so";
inline constexpr const char* kCabinetWriterEntry = "QuarnoCabinetWriter";

struct CabinetWriterTable {
  decltype(&FCICreate) create;
  decltype(&FCIAddFile) add_file;
  decltype(&FCIFlushCabinet) flush_cabinet;
  decltype(&FCIDestroy) destroy;
  decltype(&FCISetNoteCallback) set_note_callback;
};

}  // namespace quarno

extern "C" const quarno::CabinetWriterTable* QuarnoCabinetWriter();
