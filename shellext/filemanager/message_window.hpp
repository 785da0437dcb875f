// The handlers' messages in a window of the file manager: the module lives
// inside GNOME Files, whose GTK is running, so a message a handler shows on a
// pick (the program could not be started, the selection could not be handed
// over) appears where the user is looking, not only on the file manager's
// standard error. Where GTK has not been set up (a host with no display) the
// message is written to standard error alone.
#pragma once

#include <string>

#include "shellext/shell_interfaces.hpp"

namespace quarno::filemanager {

// The owner window handed to a handler with each pick: its message boxes come
// to ShowMessageWindow.
HWND MessageOwner();

// A window over the file manager's active window: the first line of `text` in
// bold, the rest below it, `caption` as its title; an error icon when `style`
// asks for one. Returns at once; the window goes when the user closes it.
void ShowMessageWindow(const std::string& text, const std::string& caption, std::uint32_t style);

}  // namespace quarno::filemanager
