// Starts the program with an argument vector, never through a shell, in a
// session of its own with standard input on /dev/null. A thread of the library
// waits for it to end, so no zombie stays behind in the host; until it ended the
// library reports itself in use.
#pragma once

#include <string>
#include <vector>

namespace quarno::shellext {

// Set in the program's environment: the program was started from the file
// manager's menu, so nobody reads its standard error; where it has a display
// it tells a failure in a message box. The program reads the same name.
inline constexpr const char* kStartedFromMenuVariable = "QUARNO_STARTED_FROM_MENU";

// Set in the program's environment: the name ("Param", "Param.2", ...) and the
// mark of the parameter file written for this start. The program takes that
// file only, never one it was not given.
inline constexpr const char* kParamFileVariable = "QUARNO_PARAM_FILE";
inline constexpr const char* kParamMarkVariable = "QUARNO_PARAM_MARK";

// The parameter file of a start, and the descriptor that holds it: the program
// inherits the hold, as descriptor 3.
struct HandedOver {
  std::string name;
  std::string mark;
  int hold = -1;
};

// 0 when the program started, else the error number.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const HandedOver& param);

}  // namespace quarno::shellext
