// Failures of the cabinet components: the cabinet library's own error record,
// and a failing system call made on the library's behalf.
#pragma once

#include <string>

#include "platform/base/exceptions.hpp"

namespace quarno {

// Which half of the cabinet library an error code comes from: the writer's and
// the reader's codes overlap.
enum class CabinetSide { kWriting, kReading };

// The library's error code and the system error behind it (0: none), told in
// words ("the cabinet cannot be written: No space left on device"). Also raised,
// with a message of its own, for names the library's fixed fields cannot hold.
class ECabinetError : public Exception {
 public:
  ECabinetError(CabinetSide side, int error_code, int error_type);
  ECabinetError(std::string message, int error_code, int error_type);
  int ErrorCode() const { return error_code_; }
  int ErrorType() const { return error_type_; }

 private:
  int error_code_;
  int error_type_;
};

// "Error %d: %s": a system error code and the system's text for it.
class EApiError : public Exception {
 public:
  explicit EApiError(int system_error);
  int SystemError() const { return system_error_; }

 private:
  int system_error_;
};

}  // namespace quarno
