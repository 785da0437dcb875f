#include "formats/cabinet/cabinet_errors.hpp"

#include <cstring>

#include "platform/base/strings.hpp"

namespace quarno {

ECabinetError::ECabinetError(int error_code, int error_type)
    : Exception("Cabinet error " + IntToStr(error_code) + " (type " + IntToStr(error_type) + ")"),
      error_code_(error_code),
      error_type_(error_type) {}

ECabinetError::ECabinetError(std::string message, int error_code, int error_type)
    : Exception(std::move(message)), error_code_(error_code), error_type_(error_type) {}

EApiError::EApiError(int system_error)
    : Exception("Error " + IntToStr(system_error) + ": " + std::strerror(system_error)),
      system_error_(system_error) {}

}  // namespace quarno
