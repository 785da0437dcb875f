#include "platform/base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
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

struct SpawnRequest {
  const std::string* program;
  const std::vector<std::string>* arguments;
  const std::string* working_folder;
  const std::vector<std::pair<std::string, std::string>>* extra_environment;
  bool new_session = false;
  // The child is killed when this process ends (for children we wait for).
  bool die_with_parent = false;
  // Descriptors for the child's standard output and error; -1 means /dev/null
  // and -2 means inherit ours.
  int standard_output = -2;
  int standard_error = -2;
};

// In the child between vfork and exec, which shares our memory: only calls that
// are safe there, changing nothing but the child's own state. Tells the parent
// why it failed through `report` and ends.
[[noreturn]] void ChildFail(int report, int error) {
  const ssize_t ignored = ::write(report, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

bool RouteStream(int target, int source) {
  if (source == -2) return true;
  if (source == -1) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return false;
    const bool ok = ::dup2(null, target) == target;
    ::close(null);
    return ok;
  }
  return ::dup2(source, target) == target;
}

[[noreturn]] void RunChild(const SpawnRequest& request, const char* path, char* const* argv,
                           char* const* envp, int report, pid_t parent) {
  if (request.new_session) {
    ::setsid();
  } else {
    ::setpgid(0, 0);
  }
  if (request.die_with_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the request was made.
    if (::getppid() != parent) ::_exit(127);
  }
  // Signals we may ignore or block ourselves reach the child with their defaults.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) ::sigaction(number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || ::dup2(input, STDIN_FILENO) != STDIN_FILENO) ChildFail(report, errno);
  if (!RouteStream(STDOUT_FILENO, request.standard_output) ||
      !RouteStream(STDERR_FILENO, request.standard_error)) {
    ChildFail(report, errno);
  }
  if (!request.working_folder->empty() && ::chdir(request.working_folder->c_str()) != 0) {
    ChildFail(report, errno);
  }
  ::execve(path, argv, envp);
  ChildFail(report, errno);
}

pid_t Spawn(const SpawnRequest& request) {
  const std::string& program = *request.program;
  if (program.empty()) throw EOSError("Cannot run a program without a name.");
  if (!request.working_folder->empty() && !IsDirectory(*request.working_folder)) {
    throw EOSError("Cannot run \"" + program + "\": the working folder \"" +
                   *request.working_folder + "\" does not exist.");
  }
  const bool search_path = program.find('/') == std::string::npos;
  // The search is made here: between vfork and exec nothing may allocate.
  const std::string path = search_path ? FindProgram(program) : program;
  if (path.empty()) {
    throw EOSError("Cannot run \"" + program + "\": no such program on the search path.");
  }

  std::vector<std::string> argument_texts;
  argument_texts.reserve(request.arguments->size() + 1);
  argument_texts.push_back(program);
  argument_texts.insert(argument_texts.end(), request.arguments->begin(),
                        request.arguments->end());
  std::vector<char*> argv = PointerArray(argument_texts);
  std::vector<std::string> environment = BuildEnvironment(*request.extra_environment);
  std::vector<char*> envp = PointerArray(environment);

  // The child writes errno here when it cannot start the program; a successful
  // exec closes it empty.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    throw EOSError("Cannot run \"" + program + "\": " + ErrnoText(errno));
  }
  const pid_t parent = ::getpid();
  // The child borrows our memory until it runs the program (or fails to), so no
  // page of ours is copied for it: a copy of a large process costs more than the
  // helper it starts. Every signal is held meanwhile, for no handler of ours may
  // run in the child; it sets each to its default before letting them through.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = ::vfork();
  if (pid == 0) {
    ::close(report[0]);
    RunChild(request, path.c_str(), argv.data(), envp.data(), report[1], parent);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    throw EOSError("Cannot run \"" + program + "\": " + ErrnoText(fork_error));
  }
  // Both sides set the group, so a kill of the group right after we return
  // cannot miss the child.
  if (!request.new_session) ::setpgid(pid, pid);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (error == ENOENT) {
      throw EOSError("Cannot run \"" + program + "\": no such program" +
                     (search_path ? " on the search path." : "."));
    }
    throw EOSError("Cannot run \"" + program + "\": " + ErrnoText(error));
  }
  return pid;
}

// The groups of the children we wait for, killed when we exit so that helpers
// they started do not outlive us.
class LiveGroups {
 public:
  static LiveGroups& Get() {
    // The exit hook is registered after the object is made, so it runs before
    // the object is destroyed. A plain object (not one left on the heap) is
    // also released when a library holding this code is unloaded.
    static LiveGroups groups;
    static const bool hooked = (std::atexit([] { LiveGroups::Get().KillAll(); }), true);
    (void)hooked;
    return groups;
  }
  void Add(pid_t group) {
    const std::lock_guard<std::mutex> lock(mutex_);
    groups_.insert(group);
  }
  void Remove(pid_t group) {
    const std::lock_guard<std::mutex> lock(mutex_);
    groups_.erase(group);
  }

 private:
  void KillAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const pid_t group : groups_) ::kill(-group, SIGKILL);
  }
  std::mutex mutex_;
  std::set<pid_t> groups_;
};

// Registers a child's group for the length of a wait.
class GroupWatch {
 public:
  explicit GroupWatch(pid_t group) : group_(group) { LiveGroups::Get().Add(group_); }
  ~GroupWatch() { LiveGroups::Get().Remove(group_); }
  GroupWatch(const GroupWatch&) = delete;
  GroupWatch& operator=(const GroupWatch&) = delete;

 private:
  pid_t group_;
};

// The text of a small file under /proc; empty when it cannot be read (its process
// went). Read with plain calls: the group is sampled every few hundred milliseconds
// through every process of the system, where a stream per file cost more than the
// reading itself.
std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// The number after "key:" at the start of a line of `text`; 0 when there is none.
std::uint64_t ProcField(const std::string& text, const char* key) {
  const size_t length = std::strlen(key);
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, length, key) == 0) {
      return std::strtoull(text.c_str() + at + length, nullptr, 10);
    }
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return 0;
}

// The bytes read and written so far by every process of a group (from /proc;
// processes that went between listing and reading are left out).
std::uint64_t GroupTraffic(pid_t group) {
  std::uint64_t total = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '1' || name[0] > '9') continue;
    const std::string base = std::string("/proc/") + name;
    const std::string stat = ReadProcFile(base + "/stat");
    // The group is the third field after the name in parentheses.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    long parent = 0, process_group = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %*s %ld %ld", &parent, &process_group) != 2 ||
        process_group != group) {
      continue;
    }
    const std::string io = ReadProcFile(base + "/io");
    total += ProcField(io, "rchar:") + ProcField(io, "wchar:");
  }
  ::closedir(proc);
  return total;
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

  const bool kill_at_end = options.on_timeout == TimeoutAction::kKill;
  request.die_with_parent = kill_at_end;
  const pid_t pid = Spawn(request);
  // Only the child writes now: end of file arrives when it (and whatever it
  // handed the pipe to) is done.
  output_pipe.write_end.Close();
  error_pipe.write_end.Close();
  std::optional<GroupWatch> watch;
  if (kill_at_end) watch.emplace(pid);

  ProcessResult result;
  Descriptor pid_descriptor(OpenPidDescriptor(pid));
  const std::optional<Clock::time_point> deadline =
      options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;
  const auto* on_output = &options.on_standard_output;
  bool reaped = false;
  // Progress, for the stall limit: output, or bytes the group read or wrote.
  Clock::time_point last_progress = Clock::now();
  Clock::time_point last_sample = last_progress;
  std::uint64_t traffic = options.stall_limit ? GroupTraffic(pid) : 0;
  constexpr auto kSampleEvery = std::chrono::milliseconds(250);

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
    if (options.stall_limit) {
      const Clock::time_point now = Clock::now();
      if (now - last_sample >= kSampleEvery) {
        last_sample = now;
        const std::uint64_t sampled = GroupTraffic(pid);
        if (sampled != traffic) {
          traffic = sampled;
          last_progress = now;
        }
      }
      if (now - last_progress >= *options.stall_limit) {
        result.timed_out = true;
        result.stalled = true;
        break;
      }
      if (wait_ms < 0 || wait_ms > kSampleEvery.count()) wait_ms = static_cast<int>(kSampleEvery.count());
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
      const size_t before = result.standard_output.size() + result.standard_error.size();
      if (output_slot >= 0 && watched[output_slot].revents != 0) {
        ReadAvailable(output_pipe.read_end, result.standard_output, on_output);
      }
      if (error_slot >= 0 && watched[error_slot].revents != 0) {
        ReadAvailable(error_pipe.read_end, result.standard_error, nullptr);
      }
      if (result.standard_output.size() + result.standard_error.size() != before) {
        last_progress = Clock::now();
      }
    }
    if (pid_slot < 0 || (ready > 0 && watched[pid_slot].revents != 0)) try_reap();
  }

  if (result.timed_out) {
    if (options.on_timeout == TimeoutAction::kKill || result.stalled) {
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

std::chrono::milliseconds ToolStallLimit() {
  if (const char* text = std::getenv("QUARNO_STALL_SECONDS")) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds > 0) return std::chrono::seconds(seconds);
  }
  return std::chrono::minutes(1);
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
