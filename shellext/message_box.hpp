// The message box of the library. It lives inside another program and has no
// window system of its own, so a message goes to that program's standard error
// as one line "quarnocm: <caption>: <text>", written in one piece.
#pragma once

#include <cstdint>
#include <string>

#include "shellext/shell_interfaces.hpp"

namespace quarno::shellext {

inline constexpr std::uint32_t kMessageOk = 0x00;
inline constexpr std::uint32_t kMessageIconError = 0x10;

// Shows `text` under `caption` on behalf of `owner` (which may be null) and
// returns the button taken: always OK (1).
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                   std::uint32_t style);

}  // namespace quarno::shellext
