// What the two cabinet drivers share around their work: the usage line, the
// file handler the engine gives the cabinet code, and any failure as a message.
#pragma once

#include <cstdio>
#include <exception>

#include "formats/cabinet/cabinet_file_handler.hpp"

// Runs `work` with a stream file handler when the arguments are right
// (`arguments_fit`); exits 0 when it returns, 1 with the message when it throws,
// and 2 with the usage line ("usage: PROGRAM ARGUMENTS") when the arguments do not
// fit.
template <typename Work>
int RunCabinetDriver(char** argv, bool arguments_fit, const char* arguments, Work work) {
  if (!arguments_fit) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], arguments);
    return 2;
  }
  try {
    quarno::TStreamCabinetFileHandler handler;
    work(handler);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
