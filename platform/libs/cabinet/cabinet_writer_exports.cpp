// The entry point of cabinet_writer.so: the compression interface over libgcab.
#include "platform/libs/cabinet/cabinet_writer_table.hpp"

extern "C" const quarno::CabinetWriterTable* QuarnoCabinetWriter() {
  static const quarno::CabinetWriterTable table = {
      &quarno::FCICreate, &quarno::FCIAddFile, &quarno::FCIFlushCabinet, &quarno::FCIDestroy,
      &quarno::FCISetNoteCallback};
  return &table;
}
