// Reading the command lines the archiver component builds: the command word, "-"
// switches, quoted values (a doubled double quote inside stands for one), the archive
// as the first quoted name that is not a switch, a quoted name ending in a separator
// as the target folder, and "@file" response files holding one quoted name a line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarno::arclib {

struct CommandToken {
  std::string text;
  bool quoted = false;
};

// Splits on blanks; false when a quoted text is not closed.
bool Tokenize(std::string_view text, std::vector<CommandToken>& tokens);

struct ParsedCommand {
  std::string word;
  std::vector<std::string> switches;
  std::string archive;
  std::string folder;
  std::vector<std::string> files;

  bool HasSwitch(std::string_view name) const;
  // The rest of the first switch that starts with the prefix ("-z9" with "-z" gives "9").
  std::optional<std::string> SwitchValue(std::string_view prefix) const;
};

// Why a command line could not be read; the code is the library's return code.
struct CommandLineError {
  int code;
};

// Switches named in value_switches ("-f", "-o") take the next token as their value:
// "-f" names the archive, "-o" the folder. Raises CommandLineError for an unclosed
// quote (bad command) or an unreadable response file.
ParsedCommand ParseCommandLine(std::string_view text, const std::set<std::string>& value_switches);

}  // namespace quarno::arclib
