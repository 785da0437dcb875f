// The header line that names the coded file: "begin MODE NAME" (UU, XX) and
// "begin-base64 MODE NAME" (Base64).
#pragma once

#include <string>
#include <string_view>

namespace quarno {

struct CoderHeader {
  std::string permission;  // the octal digits as written
  std::string name;        // as written; may hold folders or "..", so never a path as it is
};

// True when line starts with keyword (any case) followed by a blank.
bool IsHeaderLine(std::string_view line, std::string_view keyword);

// Reads "MODE NAME" after the keyword. Any octal mode of one to four digits
// is taken (encoders write the file's own mode, e.g. 644, 755 or 44). Raises
// EIdException "Privilege chars not numeric", "Not enough chars for
// three-digit Privilege" (no mode) or "Too many chars for three-digit
// Privilege" (more than four digits).
CoderHeader ParseHeaderLine(std::string_view line, std::string_view keyword);

}  // namespace quarno
