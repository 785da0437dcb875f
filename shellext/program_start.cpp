#include "shellext/program_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "shellext/server_state.hpp"

extern char** environ;

namespace quarno::shellext {
namespace {

void WaitInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      ChildEnded();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to wait with: the host reaps the child; it is no longer ours.
    ChildEnded();
  }
}

}  // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& param_mark) {
  if (program.empty()) return ENOENT;
  std::vector<std::string> argv_texts;
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The host's blocked and ignored signals are none of the program's business.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t all_signals;
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The host's environment, with the mark of a start from the menu and the
  // mark of its parameter file (the host's own, if any, are not passed on).
  const std::string mark = std::string(kStartedFromMenuVariable) + "=1";
  const std::string prefix = std::string(kStartedFromMenuVariable) + "=";
  const std::string param = std::string(kParamMarkVariable) + "=" + param_mark;
  const std::string param_prefix = std::string(kParamMarkVariable) + "=";
  std::vector<char*> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (text.rfind(prefix, 0) != 0 && text.rfind(param_prefix, 0) != 0) environment.push_back(*entry);
  }
  environment.push_back(const_cast<char*>(mark.c_str()));
  if (!param_mark.empty()) environment.push_back(const_cast<char*>(param.c_str()));
  environment.push_back(nullptr);

  ChildStarted();
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    ChildEnded();
    return error;
  }
  WaitInBackground(pid);
  return 0;
}

}  // namespace quarno::shellext
