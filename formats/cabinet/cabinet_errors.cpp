/*
 * Puts cabinet failures into words for the exceptions that carry them. An error code is looked up
 * in the table of its side, the system's reason is added when there is one, and the finished text
 * goes to the Exception base. The numeric codes are kept beside the text so that callers can still
 * test them.
 */
#include "formats/cabinet/cabinet_errors.hpp"

#include <cstring>

#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The same number means different things on the two sides: 7 is "stopped" here but failed
// expansion when reading. A null result tells the caller that the code has no words.
const char* WritingWords(int code) {
  switch (code) {
    case 1: return "a file to add cannot be opened";
    case 2: return "a file to add cannot be read";
    case 3: return "there is not enough memory";
    case 4: return "a temporary file cannot be made";
    case 5: return "the compression method is unknown";
    case 6: return "the cabinet cannot be written";
    case 7: return "stopped";
    case 8: return "the data cannot be compressed";
    default: return nullptr;
  }
}

const char* ReadingWords(int code) {
  switch (code) {
    case 1: return "the cabinet cannot be opened";
    case 2: return "the file is not a cabinet";
    case 3: return "the cabinet's version is unknown";
    case 4: return "the cabinet is damaged or cut short";
    case 5: return "there is not enough memory";
    case 6: return "the compression method is unknown";
    case 7: return "the data cannot be expanded";
    case 8: return "a member cannot be written";
    case 9: return "the cabinet's reserved fields do not match its set";
    case 10: return "the next cabinet is not of this set";
    case 11: return "stopped";
    case 12: return "a data block's checksum is wrong: the data is damaged";
    case 13: return "a data block is damaged";
    default: return nullptr;
  }
}

// A code without words still gives a usable message: 40 becomes "cabinet error 40". A system error
// of zero or below adds nothing to the text.
std::string CabinetErrorText(CabinetSide side, int code, int system_error) {
  const char* words = side == CabinetSide::kWriting ? WritingWords(code) : ReadingWords(code);
  std::string text = words ? words : "cabinet error " + IntToStr(code);
  if (system_error > 0) text += std::string(": ") + std::strerror(system_error);
  return text;
}

}  // namespace

ECabinetError::ECabinetError(CabinetSide side, int error_code, int error_type)
    : Exception(CabinetErrorText(side, error_code, error_type)),
      error_code_(error_code),
      error_type_(error_type) {}

// The message is taken as it stands; the codes are only stored, so a system error given here does
// not show in the text.
ECabinetError::ECabinetError(std::string message, int error_code, int error_type)
    : Exception(std::move(message)), error_code_(error_code), error_type_(error_type) {}

EApiError::EApiError(int system_error)
    : Exception("Error " + IntToStr(system_error) + ": " + std::strerror(system_error)),
      system_error_(system_error) {}

}  // namespace quarno
