// A small in-process stand-in for registered window messages and hidden windows,
// enough for the archiver libraries' progress protocol: a library sends the
// registered message "wm_arcextract" to a window handle it was given, and the
// window's procedure answers. There is no window system: a "window" is a number
// with a procedure behind it, and sending calls the procedure on the caller's thread.
//
// The two C functions below are exported from the program's image (the framework's
// library asks the linker to do so), so libraries loaded at run time reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/libs/tar32/archiver_abi.hpp"

namespace quarno {

using WindowProcedure =
    std::function<std::intptr_t(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>;

// The same name always gives the same number (from 0xC000 up), compared without
// regard to case.
std::uint32_t RegisterWindowMessage(const std::string& name);
// A new hidden window whose messages go to `procedure`; never 0.
ArcWindow CreateMessageWindow(WindowProcedure procedure);
void DestroyMessageWindow(ArcWindow window);
bool IsMessageWindow(ArcWindow window);
// Calls the window's procedure and returns its answer; 0 for an unknown window.
std::intptr_t SendWindowMessage(ArcWindow window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam);

}  // namespace quarno

extern "C" {
std::uint32_t QuarnoRegisterWindowMessage(const char* name);
std::intptr_t QuarnoSendWindowMessage(quarno::ArcWindow window, std::uint32_t message,
                                      std::uintptr_t wparam, std::intptr_t lparam);
}
