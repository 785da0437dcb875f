// The "Param" file the context menu leaves for the program, as arbitrary bytes:
// taking it with its mark must end with the file gone, and every entry must be
// one line of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/command_line.hpp"
#include "fuzz/support/scratch_folder.hpp"
#include "platform/base/string_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  const std::string& folder = fuzzing::ScratchFolder("param-fuzz-");
  fuzzing::WriteInput(folder + "Param", data, size);
  TStringList files;
  std::string error;
  std::string warning;
  ParamHandover given;
  given.mark = ParamFileMark(folder + "Param");
  TakeParamFile(folder, given, files, error, warning);
  if (FileExists(folder + "Param") || FileExists(folder + "Param1")) std::abort();
  size_t line_ends = 1;
  for (size_t i = 0; i < size; ++i) line_ends += data[i] == '\n' || data[i] == '\r';
  if (static_cast<size_t>(files.Count()) > line_ends) std::abort();
  for (int i = 0; i < files.Count(); ++i) {
    if (files[i].find_first_of("\r\n") != std::string::npos) std::abort();
  }
  fuzzing::OnlyTheseIn(folder, {});
  return 0;
}
