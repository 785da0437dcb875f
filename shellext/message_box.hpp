// The message box of the library. It lives inside another program and has no
// window system of its own: a message is written to that program's standard
// error as one line "quarnocm: <caption>: <text>", in one piece, and where the
// host handed a window that can show messages (HostWindow) it is shown there too.
#pragma once

#include <cstdint>
#include <string>

#include "shellext/shell_interfaces.hpp"

namespace quarno::shellext {

inline constexpr std::uint32_t kMessageOk = 0x00;
inline constexpr std::uint32_t kMessageIconError = 0x10;

// Shows `text` under `caption` on behalf of `owner` (null, or a HostWindow) and
// returns the button taken: always OK (1).
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                   std::uint32_t style);

}  // namespace quarno::shellext
