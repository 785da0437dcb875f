/*
 * Builds one shared launcher on the first call, its two members wrapping the platform's process
 * and document functions.
 */
#include "app/command_launcher.hpp"

#include "platform/base/open_document.hpp"
#include "platform/base/process.hpp"

namespace quarno {

TCommandLauncher& CommandLauncher() {
  static TCommandLauncher launcher{[](const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& folder) {
    StartDetached(program, arguments, folder);
  },
                                    [](const std::string& file) { return OpenDocument(file); }};
  // Handed out by reference, so replacing a member changes what later callers run.
  return launcher;
}

}  // namespace quarno
