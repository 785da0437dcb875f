// Opening a file or URL with the desktop's preferred application, the way the
// platform's "open" verb did: through xdg-open, given as one argument.
#pragma once

#include <string>

namespace quarno {

// True when the opener accepted the file or URL; false when it is empty, the
// opener is missing, or it reported a failure (no such file, no application).
// An opener still running after a few seconds is taken as having succeeded
// and left to run.
bool OpenDocument(const std::string& file_or_url);

}  // namespace quarno
