// Entry point of quarno. The command-line jobs and the main window are not part
// of this build yet: --version and --help answer, anything else says so plainly.
#include <cstdio>
#include <cstring>

#include "platform/base/version.hpp"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: quarno [--version | --help]\n"
      "       quarno /SWITCH FILES...   (command-line jobs)\n"
      "       quarno ARCHIVE            (open an archive in the main window)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", quarno::kProductName, quarno::kVersionText);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  std::fprintf(stderr,
               "quarno: the command-line jobs and the main window are not built "
               "yet; only --version and --help work.\n");
  return 2;
}
