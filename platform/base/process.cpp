#include "platform/base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/base/exceptions.hpp"

extern char** environ;

namespace quarno {
namespace {

using Clock = std::chrono::steady_clock;

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

std::string ErrnoText(int error) { return std::strerror(error); }

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec, so children started by other threads do not inherit the
  // write end and keep our reader waiting.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw EOSError("Cannot create a pipe: " + ErrnoText(errno));
  }
  Pipe pipe{Descriptor(fds[0]), Descriptor(fds[1])};
  // Our end never blocks, so one stream cannot stall the other.
  ::fcntl(pipe.read_end.Get(), F_SETFL, ::fcntl(pipe.read_end.Get(), F_GETFL) | O_NONBLOCK);
  return pipe;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The caller's environment with the extra pairs added or replacing.
std::vector<std::string> BuildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& pair : extra) {
      if (pair.first == name) replaced = true;
    }
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& pair : extra) entries.push_back(pair.first + "=" + pair.second);
  return entries;
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// RAII holders for the spawn attribute objects.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

struct SpawnRequest {
  const std::string* program;
  const std::vector<std::string>* arguments;
  const std::string* working_folder;
  const std::vector<std::pair<std::string, std::string>>* extra_environment;
  bool new_session = false;
  // Descriptors for the child's standard output and error; -1 means /dev/null
  // and -2 means inherit ours.
  int standard_output = -2;
  int standard_error = -2;
};

pid_t Spawn(const SpawnRequest& request) {
  const std::string& program = *request.program;
  if (program.empty()) throw EOSError("Cannot run a program without a name.");
  if (!request.working_folder->empty() && !IsDirectory(*request.working_folder)) {
    throw EOSError("Cannot run \"" + program + "\": the working folder \"" +
                   *request.working_folder + "\" does not exist.");
  }

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const auto route = [&](int target, int source) {
    if (source == -1) {
      posix_spawn_file_actions_addopen(&files.actions, target, "/dev/null", O_WRONLY, 0);
    } else if (source >= 0) {
      posix_spawn_file_actions_adddup2(&files.actions, source, target);
    }
  };
  route(STDOUT_FILENO, request.standard_output);
  route(STDERR_FILENO, request.standard_error);
  if (!request.working_folder->empty()) {
    posix_spawn_file_actions_addchdir_np(&files.actions, request.working_folder->c_str());
  }

  SpawnAttributes attributes;
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes.attributes, &signals);
  // Signals we may ignore ourselves must reach the child with their defaults.
  for (int number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2,
                     SIGALRM}) {
    sigaddset(&signals, number);
  }
  posix_spawnattr_setsigdefault(&attributes.attributes, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.new_session) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes.attributes, 0);
  }
  posix_spawnattr_setflags(&attributes.attributes, flags);

  std::vector<std::string> argument_texts;
  argument_texts.reserve(request.arguments->size() + 1);
  argument_texts.push_back(program);
  argument_texts.insert(argument_texts.end(), request.arguments->begin(),
                        request.arguments->end());
  std::vector<char*> argv = PointerArray(argument_texts);
  std::vector<std::string> environment = BuildEnvironment(*request.extra_environment);
  std::vector<char*> envp = PointerArray(environment);

  pid_t pid = 0;
  const bool search_path = program.find('/') == std::string::npos;
  const int error =
      search_path
          ? posix_spawnp(&pid, program.c_str(), &files.actions, &attributes.attributes,
                         argv.data(), envp.data())
          : posix_spawn(&pid, program.c_str(), &files.actions, &attributes.attributes,
                        argv.data(), envp.data());
  if (error != 0) {
    if (error == ENOENT) {
      throw EOSError("Cannot run \"" + program + "\": no such program" +
                     (search_path ? " on the search path." : "."));
    }
    throw EOSError("Cannot run \"" + program + "\": " + ErrnoText(error));
  }
  return pid;
}

// Waits for the child in the background so it never lingers as a zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void RecordStatus(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// Reads what is available now; false when the writer closed its end.
bool ReadAvailable(Descriptor& pipe, std::string& into,
                   const std::function<void(std::string_view)>* on_block) {
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(pipe.Get(), buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<size_t>(count));
      if (on_block != nullptr && *on_block) (*on_block)(std::string_view(buffer, count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    pipe.Close();
    return false;
  }
}

int OpenPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) {
    return IsExecutableFile(program) ? program : std::string();
  }
  const char* path_variable = std::getenv("PATH");
  const std::string path = path_variable != nullptr ? path_variable : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  const bool capture =
      options.output == OutputMode::kCapture || options.output == OutputMode::kCaptureMerged;
  Pipe output_pipe;
  Pipe error_pipe;
  SpawnRequest request{&program, &arguments, &options.working_folder,
                       &options.extra_environment};
  if (capture) {
    output_pipe = MakePipe();
    request.standard_output = output_pipe.write_end.Get();
    if (options.output == OutputMode::kCaptureMerged) {
      request.standard_error = output_pipe.write_end.Get();
    } else {
      error_pipe = MakePipe();
      request.standard_error = error_pipe.write_end.Get();
    }
  } else if (options.output == OutputMode::kDiscard) {
    request.standard_output = -1;
    request.standard_error = -1;
  }

  const pid_t pid = Spawn(request);
  // Only the child writes now: end of file arrives when it (and whatever it
  // handed the pipe to) is done.
  output_pipe.write_end.Close();
  error_pipe.write_end.Close();

  ProcessResult result;
  Descriptor pid_descriptor(OpenPidDescriptor(pid));
  const std::optional<Clock::time_point> deadline =
      options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;
  const auto* on_output = &options.on_standard_output;
  bool reaped = false;

  const auto try_reap = [&] {
    int status = 0;
    pid_t answer;
    do {
      answer = ::waitpid(pid, &status, WNOHANG);
    } while (answer < 0 && errno == EINTR);
    if (answer == pid) {
      RecordStatus(status, result);
      reaped = true;
    } else if (answer < 0) {
      reaped = true;  // someone else reaped it (SIGCHLD ignored): status unknown
    }
  };

  while (!reaped) {
    int wait_ms = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) {
        result.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    // Without a process descriptor the end of the child is noticed by polling.
    if (!pid_descriptor.IsOpen() && (wait_ms < 0 || wait_ms > 20)) wait_ms = 20;

    pollfd watched[3];
    nfds_t count = 0;
    int output_slot = -1, error_slot = -1, pid_slot = -1;
    if (output_pipe.read_end.IsOpen()) {
      output_slot = static_cast<int>(count);
      watched[count++] = {output_pipe.read_end.Get(), POLLIN, 0};
    }
    if (error_pipe.read_end.IsOpen()) {
      error_slot = static_cast<int>(count);
      watched[count++] = {error_pipe.read_end.Get(), POLLIN, 0};
    }
    if (pid_descriptor.IsOpen()) {
      pid_slot = static_cast<int>(count);
      watched[count++] = {pid_descriptor.Get(), POLLIN, 0};
    }
    const int ready = ::poll(watched, count, wait_ms);
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      ::kill(-pid, SIGKILL);
      ReapLater(pid);
      throw EOSError("Waiting for \"" + program + "\" failed: " + ErrnoText(error));
    }
    if (ready > 0) {
      if (output_slot >= 0 && watched[output_slot].revents != 0) {
        ReadAvailable(output_pipe.read_end, result.standard_output, on_output);
      }
      if (error_slot >= 0 && watched[error_slot].revents != 0) {
        ReadAvailable(error_pipe.read_end, result.standard_error, nullptr);
      }
    }
    if (pid_slot < 0 || (ready > 0 && watched[pid_slot].revents != 0)) try_reap();
  }

  if (result.timed_out) {
    if (options.on_timeout == TimeoutAction::kKill) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);  // in case it left our group
      int status = 0;
      pid_t answer;
      do {
        answer = ::waitpid(pid, &status, 0);
      } while (answer < 0 && errno == EINTR);
      if (answer == pid) RecordStatus(status, result);
    } else {
      ReapLater(pid);
    }
  }
  // The child is gone (or abandoned): take what it wrote. A helper it left
  // behind may still hold the pipe; its later output is not waited for.
  if (output_pipe.read_end.IsOpen()) {
    ReadAvailable(output_pipe.read_end, result.standard_output, on_output);
  }
  if (error_pipe.read_end.IsOpen()) {
    ReadAvailable(error_pipe.read_end, result.standard_error, nullptr);
  }
  return result;
}

ProcessResult RunCommandInterpreter(const std::string& command_line,
                                    const ProcessOptions& options) {
  return RunProcess("/bin/sh", {"-c", command_line}, options);
}

void StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder) {
  const std::vector<std::pair<std::string, std::string>> no_extra;
  SpawnRequest request{&program, &arguments, &working_folder, &no_extra};
  request.new_session = true;
  request.standard_output = -1;
  request.standard_error = -1;
  ReapLater(Spawn(request));
}

}  // namespace quarno
