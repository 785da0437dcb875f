/*
 * Flattens the message to one line for standard error, then passes the original text, line breaks
 * kept, to the owner's callback if there is one.
 */
#include "shellext/message_box.hpp"

#include <unistd.h>

#include <cerrno>

namespace quarno::shellext {

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                   std::uint32_t style) {
  // Line breaks inside the text would split the message over several lines.
  std::string line = "quarnocm: " + caption + ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  const char* at = line.data();
  size_t left = line.size();
  // A write may take only part of the line, so the rest is sent again; an interrupted call is
  // repeated, and any other failure drops the remainder.
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    at += written;
    left -= static_cast<size_t>(written);
  }
  const auto* window = static_cast<const HostWindow*>(owner);
  // The size is checked before `show_message` is read, so a smaller structure is not read past its
  // end.
  if (window != nullptr && window->size >= sizeof(HostWindow) && window->show_message != nullptr) {
    window->show_message(window, text.c_str(), caption.c_str(), style);
  }
  return 1;
}

}  // namespace quarno::shellext
