// The libraries' side of the callback protocol: fills the callback record, calls the
// component back and keeps its answers. Shared by the zip and the unzip library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/libs/zipdll/zip_lib_records.hpp"

namespace quarno::ziplib {

class CallbackChannel {
 public:
  CallbackChannel(ZipCallbackFn callback, void* caller, intptr_t handle, bool zip_operation)
      : callback_(callback), caller_(caller), handle_(handle), zip_operation_(zip_operation) {}

  // Calls the component with one action. Returns false once the component asked to
  // stop (it stays stopped for the rest of the operation).
  bool Send(ZipCallbackAction action, int32_t number, int64_t second_number,
            std::string_view text = {}) {
    if (callback_ == nullptr) return !stopped_;
    // Every field is set, the text up to its terminating zero: clearing the whole
    // record cost more than a small entry's test (two calls an entry).
    record_.handle = handle_;
    record_.caller = caller_;
    record_.version = kZipRecordVersion;
    record_.isZipOperation = zip_operation_ ? kZipTrue : kZipFalse;
    record_.actionCode = action;
    record_.number = number;
    record_.secondNumber = second_number;
    const size_t n = std::min(text.size(), sizeof(record_.text) - 1);
    if (n > 0) std::memcpy(record_.text, text.data(), n);
    record_.text[n] = '\0';
    if (callback_(&record_) == -1) stopped_ = true;
    return !stopped_;
  }

  bool Message(std::string_view text, int32_t error = 0) {
    return Send(zcaMessage, error, 0, text);
  }
  bool Progress(int64_t bytes) { return Send(zcaProgress, 0, bytes); }

  bool stopped() const { return stopped_; }
  bool has_callback() const { return callback_ != nullptr; }
  // The record as the component left it after the last call (its answers).
  const ZipCallbackRecord& answer() const { return record_; }
  std::string AnswerText() const {
    return std::string(record_.text, strnlen(record_.text, sizeof(record_.text)));
  }

 private:
  ZipCallbackFn callback_;
  void* caller_;
  intptr_t handle_;
  bool zip_operation_;
  bool stopped_ = false;
  ZipCallbackRecord record_{};
};

}  // namespace quarno::ziplib
