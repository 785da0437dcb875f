// The console runner: starts a command-line program with its standard output
// captured into a string list, one entry per line. A program that redraws a line
// with a bare carriage return (progress texts) keeps one entry for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/string_list.hpp"

namespace quarno {

using TConsoleLineEvent = std::function<void(const std::string& line)>;

// Splits a program's output into entries. A carriage return hands the line over;
// the text after it replaces that entry unless a line feed came first. A line
// feed starts a new entry (after a bare line feed the line is handed over at
// once). A line reaching 256 characters is handed over as an entry of its own.
class TConsoleLineCollector {
 public:
  static constexpr size_t kMaxLine = 256;

  explicit TConsoleLineCollector(TStrings& lines, TConsoleLineEvent on_line = {});
  void Feed(std::string_view bytes);
  // Hands over what is left when the output ends.
  void Finish();

 private:
  void HandOver();

  TStrings& lines_;
  TConsoleLineEvent on_line_;
  std::string buffer_;
  bool new_entry_ = true;
  char previous_ = 0;
  bool bare_line_feed_ = false;
};

// Runs the program with the arguments (each passed as it stands, no shell) and
// returns its exit code (-1 when it did not exit by itself). Standard output goes
// into `lines`; when the program fails, what it wrote to standard error follows.
// Raises EInOutError "Could not find file %s" when the program does not exist.
int RunConsole(const std::string& program, const std::vector<std::string>& arguments,
               TStrings& lines, TConsoleLineEvent on_line = {});

// Starts a file with its associated program and waits until it ends. False when
// it could not be started.
bool RunAndWait(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace quarno
