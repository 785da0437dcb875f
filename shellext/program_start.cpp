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

constexpr int kHoldDescriptor = 3;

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
                 const HandedOver& param) {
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
  // The copy of the hold is not closed on exec; the host's own is. A copy to
  // the same number would keep that mark: it comes from another number.
  int hold = param.hold;
  if (hold == kHoldDescriptor) hold = ::fcntl(hold, F_DUPFD_CLOEXEC, kHoldDescriptor + 1);
  if (hold >= 0) posix_spawn_file_actions_adddup2(&actions, hold, kHoldDescriptor);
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
  // name and mark of its parameter file (the host's own, if any, are not
  // passed on).
  std::vector<std::string> ours = {std::string(kStartedFromMenuVariable) + "=1"};
  if (!param.mark.empty()) {
    ours.push_back(std::string(kParamFileVariable) + "=" + param.name);
    ours.push_back(std::string(kParamMarkVariable) + "=" + param.mark);
  }
  std::vector<char*> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    bool replaced = false;
    for (const char* name : {kStartedFromMenuVariable, kParamFileVariable, kParamMarkVariable}) {
      replaced = replaced || text.rfind(std::string(name) + "=", 0) == 0;
    }
    if (!replaced) environment.push_back(*entry);
  }
  for (std::string& text : ours) environment.push_back(text.data());
  environment.push_back(nullptr);

  ChildStarted();
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (hold != param.hold) ::close(hold);
  if (error != 0) {
    ChildEnded();
    return error;
  }
  WaitInBackground(pid);
  return 0;
}

}  // namespace quarno::shellext
