// A script line and its parameters (the input's first line, then one
// parameter a line): the copies a "%1%" line stands for must never hold "%1%"
// again, or running them would repeat without end, and each parameter gives
// exactly one copy or is left out. Each copy's arguments then get their
// folder variables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/script_interpreter.hpp"
#include "platform/base/string_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  TStringList lines;
  lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
  if (lines.Count() == 0) return 0;
  const std::string line = lines[0];
  lines.Delete(0);
  std::vector<std::string> left_out;
  const std::vector<std::string> copies = ScriptParameterCopies(line, lines, left_out);
  if (copies.size() + left_out.size() != static_cast<size_t>(lines.Count())) std::abort();
  for (const std::string& copy : copies) {
    if (copy.find("%1%") != std::string::npos) std::abort();
    // Then each argument's folder variable: only a leading one is replaced.
    for (const std::string& argument : ParseScriptLine(copy).arguments) {
      const std::string replaced = ReplaceScriptFolderVariable(argument, "/archives/");
      if (replaced != argument && argument.front() != '%') std::abort();
    }
  }
  return 0;
}
