// Failures of the cabinet components: the cabinet library's own error record,
// and a failing system call made on the library's behalf.
#pragma once

#include <string>

#include "platform/base/exceptions.hpp"

namespace quarno {

// "Cabinet error %d (type %d)": the library's error code and the system error
// behind it. Also raised, with a message of its own, for names the library's
// fixed fields cannot hold.
class ECabinetError : public Exception {
 public:
  ECabinetError(int error_code, int error_type);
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
