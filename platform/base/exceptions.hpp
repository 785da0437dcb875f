// The exception hierarchy of the class library that the whole system raises
// and catches: one root, `Exception`, carrying a plain-English message.
#pragma once

#include <stdexcept>
#include <string>

namespace quarno {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

#define QUARNO_EXCEPTION(Name, Base)            \
  class Name : public Base {                    \
   public:                                      \
    using Base::Base;                           \
  }

// A silent exception: it ends an operation without a message to the user.
QUARNO_EXCEPTION(EAbort, Exception);
QUARNO_EXCEPTION(EConvertError, Exception);
QUARNO_EXCEPTION(EListError, Exception);
QUARNO_EXCEPTION(EStringListError, EListError);
QUARNO_EXCEPTION(EInOutError, Exception);
QUARNO_EXCEPTION(EOSError, Exception);
QUARNO_EXCEPTION(EOutOfMemory, Exception);
QUARNO_EXCEPTION(EStreamError, Exception);
QUARNO_EXCEPTION(EFileStreamError, EStreamError);
QUARNO_EXCEPTION(EFCreateError, EFileStreamError);
QUARNO_EXCEPTION(EFOpenError, EFileStreamError);
QUARNO_EXCEPTION(EReadError, EStreamError);
QUARNO_EXCEPTION(EWriteError, EStreamError);
QUARNO_EXCEPTION(EIniFileException, Exception);
QUARNO_EXCEPTION(ERegistryException, Exception);
// A path that would leave its target folder, or a name that cannot be a file.
QUARNO_EXCEPTION(EUnsafePath, Exception);

}  // namespace quarno
