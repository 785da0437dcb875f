// The entry points of the zip library.
#include "platform/libs/zipdll/zip_lib_records.hpp"
#include "platform/libs/zipdll/zip_lib_callback.hpp"
#include "platform/libs/zipdll/zip_operation.hpp"

extern "C" int32_t GetZipDllVersion() { return quarno::kZipDllVersion; }

extern "C" int32_t ZipDllExec(quarno::ZipCommandRecord* record) {
  using namespace quarno;
  if (record == nullptr) return 0;
  // The version and the check value must both match before the command runs. A mismatch goes to
  // the record's own callback as zleBadRecord, and the caller gets 0, the same result as for a
  // null record.
  if (record->version != kZipRecordVersion || record->checkValue != kZipRecordCheck) {
    ziplib::CallbackChannel(record->callback, record->caller, record->handle, true)
        .Message("zip library: command record of an unknown version", zleBadRecord);
    return 0;
  }
  return ziplib::RunZipCommand(*record);
}
