// Reads arbitrary bytes as a script: lines split as the string list splits a
// file, each taken apart into its command word and arguments. Checks that the
// arguments are pieces of the line between quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/script_interpreter.hpp"
#include "platform/base/string_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarno::TStringList lines;
  lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const quarno::ScriptLine parsed = quarno::ParseScriptLine(line);
    std::size_t used = 0;
    for (const std::string& argument : parsed.arguments) {
      if (argument.find('"') != std::string::npos) std::abort();
      used += argument.size() + 2;
    }
    if (used > parsed.text.size() || parsed.text.size() > line.size()) std::abort();
    const quarno::ScriptCommandWord command = quarno::FindScriptCommand(parsed.text);
    if (!command.word.empty() && command.needs < 0) std::abort();
  }
  return 0;
}
