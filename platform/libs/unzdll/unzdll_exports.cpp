// The entry points of the unzip library.
#include "platform/libs/zipdll/zip_lib_records.hpp"
#include "platform/libs/unzdll/unzip_operation.hpp"
#include "platform/libs/zipdll/zip_lib_callback.hpp"

// Reports the unzip library's version and runs its command records. A null record returns 0
// silently; one with another version or check value returns 0 after a message through its own
// callback.
extern "C" int32_t GetUnzDllVersion() { return quarno::kZipDllVersion; }

extern "C" int32_t UnzDllExec(quarno::UnzCommandRecord* record) {
  using namespace quarno;
  if (record == nullptr) return 0;
  if (record->version != kZipRecordVersion || record->checkValue != kZipRecordCheck) {
    ziplib::CallbackChannel(record->callback, record->caller, record->handle, false)
        .Message("unzip library: command record of an unknown version", zleBadRecord);
    return 0;
  }
  return ziplib::RunUnzipCommand(*record);
}
