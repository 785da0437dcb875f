/*
 * Turns failures gathered during a library call into exceptions afterwards: KeepException holds
 * the first one, and CheckResult raises it ahead of the error record.
 */
#include "formats/cabinet/cabinet_interface.hpp"

#include "formats/cabinet/cabinet_errors.hpp"

namespace quarno {

TCabinetFileHandler& TCabinetInterface::Handler() {
  if (!FileHandler) throw ECabinetError("The cabinet component has no file handler", 0, 0);
  return *FileHandler;
}

void TCabinetInterface::KeepException(std::exception_ptr error) {
  if (!pending_) pending_ = error;
}

void TCabinetInterface::CheckResult(int ignored) {
  if (pending_) {
    // Copied and cleared before the throw, so a later check does not raise the same failure again.
    std::exception_ptr error = pending_;
    pending_ = nullptr;
    error_record_ = CabErrorRecord{};
    std::rethrow_exception(error);
  }
  if (error_record_.Error) {
    const CabErrorRecord record = error_record_;
    error_record_ = CabErrorRecord{};
    // An ignored code has already been wiped from the record.
    if (record.Operation == ignored) return;
    throw ECabinetError(Side(), record.Operation, record.Type);
  }
}

}  // namespace quarno
