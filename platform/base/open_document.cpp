#include "platform/base/open_document.hpp"

#include "platform/base/exceptions.hpp"
#include "platform/base/process.hpp"

namespace quarno {

bool OpenDocument(const std::string& file_or_url) {
  if (file_or_url.empty()) return false;
  // A relative name that starts with "-" would be read as an option.
  const std::string target = file_or_url.front() == '-' ? "./" + file_or_url : file_or_url;
  ProcessOptions options;
  options.output = OutputMode::kDiscard;
  // Some openers stay in the foreground as long as the viewer runs; we do not
  // wait for the viewer.
  options.timeout = std::chrono::seconds(5);
  options.on_timeout = TimeoutAction::kLeaveRunning;
  try {
    const ProcessResult result = RunProcess("xdg-open", {target}, options);
    return result.timed_out || result.Succeeded();
  } catch (const EOSError&) {
    return false;
  }
}

}  // namespace quarno
