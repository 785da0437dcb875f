// The common base of the cabinet writer and reader: both do all their file
// input and output through one file handler, which the owner provides.
#pragma once

#include <exception>

#include "formats/cabinet/cabinet_errors.hpp"
#include "formats/cabinet/cabinet_file_handler.hpp"
#include "platform/libs/cabinet/cabinet_api.hpp"

namespace quarno {

class TCabinetInterface {
 public:
  virtual ~TCabinetInterface() = default;
  TCabinetInterface() = default;
  TCabinetInterface(const TCabinetInterface&) = delete;
  TCabinetInterface& operator=(const TCabinetInterface&) = delete;

  // Not owned; must be set before the first operation.
  TCabinetFileHandler* FileHandler = nullptr;

 protected:
  TCabinetFileHandler& Handler();
  // Raises ECabinetError when the library's error record says so (except
  // for the codes given as `ignored`), or the exception a callback stored.
  void CheckResult(int ignored = -1);
  // Whose error codes the record holds.
  virtual CabinetSide Side() const = 0;
  // Called by the callbacks, which must not let exceptions pass through the
  // library: the first one is kept and raised when the library returns.
  void KeepException(std::exception_ptr error);

  CabErrorRecord error_record_;
  std::exception_ptr pending_;
};

}  // namespace quarno
