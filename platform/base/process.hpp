// Starting other programs: an argument vector handed to the program as it
// stands (no shell unless a caller asks for the command interpreter), an
// optional working folder and extra environment, a wait with a time-out, and
// the program's output and exit code.
//
// The child's standard input is /dev/null, so a program that would wait for
// the keyboard ends instead of hanging. Every child runs in a process group of
// its own; a time-out kills the whole group, so helpers a script started die
// with it. A child we wait for (all but kLeaveRunning and StartDetached) dies
// with us: it is killed when our process ends, however it ends, and its group
// is killed when we exit.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarno {

// Where the child's standard output and standard error go.
enum class OutputMode {
  kInherit,        // to our own streams
  kDiscard,        // to /dev/null
  kCapture,        // into ProcessResult::standard_output / standard_error
  kCaptureMerged,  // both into standard_output, in the order written
};

enum class TimeoutAction {
  kKill,         // kill the child's process group and report the time-out
  kLeaveRunning  // stop waiting; the child runs on (its output no longer
                 // read) and is reaped when it ends
};

struct ProcessOptions {
  // Empty: the caller's current folder.
  std::string working_folder;
  // Added to (or replacing) the caller's environment, as name/value pairs.
  std::vector<std::pair<std::string, std::string>> extra_environment;
  OutputMode output = OutputMode::kCapture;
  // No value: wait until the program ends.
  std::optional<std::chrono::milliseconds> timeout;
  TimeoutAction on_timeout = TimeoutAction::kKill;
  // No value: no limit. Otherwise the child's group is killed (as after a
  // time-out, ProcessResult::stalled set) once it has gone this long without
  // writing output and without reading or writing anything at all: a tool
  // caught in a loop is ended, a slow one that works is not.
  std::optional<std::chrono::milliseconds> stall_limit;
  // Called with each block of standard output as it arrives (only when the
  // output is captured); the block is also kept in the result.
  std::function<void(std::string_view block)> on_standard_output;
};

struct ProcessResult {
  // The program's exit status; -1 when it did not exit by itself (killed by a
  // signal, or still running after a time-out with kLeaveRunning).
  int exit_code = -1;
  // The signal that ended the program (SIGKILL after a time-out with kKill),
  // 0 when it exited or still runs.
  int signal = 0;
  bool timed_out = false;
  // The child was killed for making no progress (timed_out is set too).
  bool stalled = false;
  std::string standard_output;
  std::string standard_error;

  bool Succeeded() const { return !timed_out && signal == 0 && exit_code == 0; }
};

// Runs `program` with `arguments` (argv[1]... ; argv[0] is `program` itself)
// and waits for it. A program name without "/" is searched on PATH.
// Throws EOSError with a message naming the program when it does not exist or
// cannot be started, or when the working folder does not exist.
ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// The stall limit for the archiving tools we run: QUARNO_STALL_SECONDS when
// it holds a positive number of seconds, else one minute.
std::chrono::milliseconds ToolStallLimit();

// Runs a command line through the command interpreter, /bin/sh -c. Only for
// callers that want the shell's syntax; quoting is the caller's business.
ProcessResult RunCommandInterpreter(const std::string& command_line,
                                    const ProcessOptions& options = {});

// Starts a program and returns at once ("run and forget"): the program gets a
// session of its own, standard streams on /dev/null, and is reaped when it
// ends. Throws EOSError like RunProcess when it cannot be started.
void StartDetached(const std::string& program,
                   const std::vector<std::string>& arguments,
                   const std::string& working_folder = {});

// The full path of an executable file: `program` itself when it holds a "/",
// else the first match along PATH. Empty when there is none.
std::string FindProgram(const std::string& program);

}  // namespace quarno
