/*
 * Runs real child processes and checks what comes back: output, exit code, signal, time-outs and
 * start errors. RunProcess passes a program its arguments as they are, RunCommandInterpreter hands
 * a text to the shell, and StartDetached does not wait for the end. Much of the work is done by a
 * small helper program whose first argument selects what it does. The last part puts a script in
 * place of the desktop's opener to see what OpenDocument passes on. Environment variables are
 * shared by the whole process, so tests that set them also restore or remove them.
 */
#include "platform/base/process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/base/exceptions.hpp"
#include "platform/base/open_document.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;

// Taken from the build folder, so the helper program must be built before these tests can run.
const std::string kHelper = std::string(QUARNO_BIN_DIR) + "/platform_base_process_helper";

using testing::ProcessEnded;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// Waits (without a time assertion) for a process to end; false after ten seconds.
bool WaitUntilEnded(pid_t pid) {
  // 1000 rounds of 10 ms make the ten seconds; a process that has ended is noticed within one
  // round.
  for (int i = 0; i < 1000; ++i) {
    if (ProcessEnded(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Process, HostileArgumentBytesReachTheChildUnchanged) {
  const std::vector<std::string> arguments = {
      "two words",      "\"double\" and 'single' quotes", "line one\nline two",
      "\xff\xfe\x80 not UTF-8", "",           "$HOME `id` $(id) ; | & > < * ?",
      "-x",             "back\\slash\\",      "  leading and trailing  ",
      "tab\there"};
  std::vector<std::string> child_arguments = {"args"};
  child_arguments.insert(child_arguments.end(), arguments.begin(), arguments.end());

  const ProcessResult result = RunProcess(kHelper, child_arguments);

  ASSERT_TRUE(result.Succeeded()) << result.standard_error;
  std::vector<std::string> echoed;
  std::string current;
  // The helper's output is cut at NUL bytes, the one byte an argument cannot contain, so line
  // breaks and empty arguments come through as well. Each argument must be closed by its own NUL;
  // anything left in current afterwards means the last one was not.
  for (char c : result.standard_output) {
    if (c == '\0') {
      echoed.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  EXPECT_EQ(echoed, arguments);
  EXPECT_TRUE(current.empty());
}

TEST(Process, ReportsExitCodes) {
  // 255 is the largest code that fits in the eight bits a parent gets to see.
  for (int code : {0, 1, 3, 42, 255}) {
    const ProcessResult result = RunProcess(kHelper, {"exit", std::to_string(code)});
    EXPECT_EQ(result.exit_code, code);
    EXPECT_EQ(result.signal, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.Succeeded(), code == 0);
  }
}

TEST(Process, ReportsTheSignalThatEndedTheChild) {
  // $$ is the shell's own id, so the shell itself is ended by the signal. There is then no exit
  // code, which -1 stands for.
  const ProcessResult result = RunCommandInterpreter("kill -TERM $$");
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_FALSE(result.Succeeded());
}

TEST(Process, CapturesBigOutputOnBothStreamsWithoutStalling) {
  // Far more than a pipe holds, written alternately to both streams.
  const size_t size = 4 * 1024 * 1024;
  // Draining one stream to its end before the other would hang here: the child would block on the
  // full pipe nobody reads and never finish the first.
  const ProcessResult result = RunProcess(kHelper, {"both", std::to_string(size)});

  ASSERT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output.size(), size);
  EXPECT_EQ(result.standard_error.size(), size);
  EXPECT_EQ(result.standard_output.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(result.standard_error.find_first_not_of('e'), std::string::npos);
}

TEST(Process, MergedCaptureKeepsTheOrderOfWriting) {
  ProcessOptions options;
  // The order between the two streams is known only when both go into the same pipe; captured
  // apart, each keeps just its own order.
  options.output = OutputMode::kCaptureMerged;
  const ProcessResult result = RunProcess(kHelper, {"ordered"}, options);
  EXPECT_EQ(result.standard_output, "out1\nerr1\nout2\n");
  EXPECT_EQ(result.standard_error, "");

  options.output = OutputMode::kCapture;
  const ProcessResult apart = RunProcess(kHelper, {"ordered"}, options);
  EXPECT_EQ(apart.standard_output, "out1\nout2\n");
  EXPECT_EQ(apart.standard_error, "err1\n");
}

TEST(Process, HandsOutputBlocksToTheCallbackAsTheyArrive) {
  std::string seen;
  ProcessOptions options;
  // The callback comes on top of the capture and does not replace it, so both must end up with the
  // same bytes.
  options.on_standard_output = [&](std::string_view block) { seen.append(block); };
  const ProcessResult result = RunProcess(kHelper, {"both", "200000"}, options);
  EXPECT_EQ(seen.size(), 200000u);
  EXPECT_EQ(seen, result.standard_output);
}

TEST(Process, DiscardedOutputIsNotCaptured) {
  ProcessOptions options;
  options.output = OutputMode::kDiscard;
  const ProcessResult result = RunProcess(kHelper, {"ordered"}, options);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "");
}

TEST(Process, StandardInputIsEmptySoReadersDoNotHang) {
  EXPECT_EQ(RunProcess(kHelper, {"stdin"}).standard_output, "0");
}

TEST(Process, TimeOutKillsTheChildAndItsHelpers) {
  ProcessOptions options;
  // The wait keeps the shell alive past the limit, and the echoed $! is the id of the sleep, which
  // lets the test check that the helper was killed too and not just the shell.
  options.timeout = std::chrono::milliseconds(300);
  // The shell starts a helper of its own and reports its id before waiting.
  const ProcessResult result =
      RunCommandInterpreter("sleep 600 & echo $!; wait", options);

  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_FALSE(result.Succeeded());
  const pid_t helper = static_cast<pid_t>(std::atol(result.standard_output.c_str()));
  // atol gives 0 for empty output, so a missing id is caught here before it is used as one.
  ASSERT_GT(helper, 0) << result.standard_output;
  EXPECT_TRUE(WaitUntilEnded(helper));
}

TEST(Process, TimeOutCanLeaveTheChildRunning) {
  ProcessOptions options;
  options.timeout = std::chrono::milliseconds(300);
  options.on_timeout = TimeoutAction::kLeaveRunning;
  // exec turns the shell into the sleep under the same id, so the echoed $$ names the very process
  // that is left running.
  const ProcessResult result = RunCommandInterpreter("echo $$; exec sleep 600", options);

  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.signal, 0);
  const pid_t child = static_cast<pid_t>(std::atol(result.standard_output.c_str()));
  // The id must be positive before kill is called, as 0 would send the signal to the test's own
  // process group.
  ASSERT_GT(child, 0);
  EXPECT_FALSE(ProcessEnded(child));
  ::kill(child, SIGKILL);
  EXPECT_TRUE(WaitUntilEnded(child));
}

// A child that neither writes output nor reads or writes anything is ended once
// the stall limit passes; one that keeps working is not, however long it runs.
TEST(Process, AStalledChildIsKilledAndABusyOneIsNot) {
  ProcessOptions options;
  // The stall limit lies far below the time-out, so it is the one that ends the loop. That loop
  // uses the processor all the time, yet counts as stalled because it reads and writes nothing.
  options.stall_limit = std::chrono::milliseconds(300);
  options.timeout = std::chrono::seconds(60);
  ProcessResult result = RunCommandInterpreter("while :; do :; done", options);
  EXPECT_TRUE(result.stalled);
  // A stall counts as a time-out as well, so code that checks only timed_out still notices it.
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_FALSE(result.Succeeded());

  ScratchFolder scratch("stall");
  // Sixty rounds with a pause of 0.05 s last at least 3 s, longer than the limit of 2 s, while the
  // single writes come far closer together than that.
  options.stall_limit = std::chrono::seconds(2);
  options.output = OutputMode::kDiscard;
  options.working_folder = scratch.Path();
  // Writes a file, not the output, for longer than the limit.
  result = RunCommandInterpreter(
      "i=0; while [ $i -lt 60 ]; do echo x >> f; sleep 0.05; i=$((i+1)); done", options);
  EXPECT_FALSE(result.stalled);
  EXPECT_EQ(result.exit_code, 0);
}

TEST(Process, ToolStallLimitComesFromTheEnvironment) {
  ::setenv("QUARNO_STALL_SECONDS", "7", 1);
  EXPECT_EQ(ToolStallLimit(), std::chrono::seconds(7));
  // Zero, negative, non-numeric and empty values all fall back to one minute, the same as with no
  // variable at all.
  for (const char* wrong : {"0", "-3", "x", ""}) {
    ::setenv("QUARNO_STALL_SECONDS", wrong, 1);
    EXPECT_EQ(ToolStallLimit(), std::chrono::minutes(1)) << wrong;
  }
  ::unsetenv("QUARNO_STALL_SECONDS");
  EXPECT_EQ(ToolStallLimit(), std::chrono::minutes(1));
}

TEST(Process, DoesNotWaitForAHelperThatKeepsTheOutputOpen) {
  ProcessOptions options;
  // Only a safety net: the sleep holds the pipe open for 600 s, so waiting for the end of the
  // output instead of the end of the shell would run into this limit and set timed_out.
  options.timeout = std::chrono::seconds(60);
  // The helper inherits the output pipe and outlives the shell.
  const ProcessResult result = RunCommandInterpreter("sleep 600 & echo $!", options);

  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  const pid_t helper = static_cast<pid_t>(std::atol(result.standard_output.c_str()));
  ASSERT_GT(helper, 0);
  ::kill(helper, SIGKILL);
}

TEST(Process, MissingProgramsAndFoldersAreClearErrors) {
  ScratchFolder scratch;
  // The content is a valid script, so the missing execute permission is the only reason it cannot
  // start.
  WriteFile(scratch / "not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod((scratch / "not-executable").c_str(), 0644);

  // expected_text is what the message has to name. In the working folder case the program does
  // exist, so the message must point to the folder and not to the program.
  struct Case {
    std::string program;
    std::string working_folder;
    std::string expected_text;
  };
  const std::vector<Case> cases = {
      {"quarno-no-such-program", "", "quarno-no-such-program"},
      {scratch / "absent", "", scratch / "absent"},
      {scratch / "not-executable", "", "not-executable"},
      {kHelper, scratch / "no-such-folder", "no-such-folder"},
      {"", "", "without a name"},
  };
  for (const Case& test : cases) {
    ProcessOptions options;
    options.working_folder = test.working_folder;
    try {
      RunProcess(test.program, {"exit", "0"}, options);
      ADD_FAILURE() << "no error for \"" << test.program << "\"";
    } catch (const EOSError& error) {
      EXPECT_THAT(error.Message(), HasSubstr(test.expected_text));
    }
  }
  // A detached start does not wait for the program to end, but a failure to start it still reaches
  // the caller.
  EXPECT_THROW(StartDetached("quarno-no-such-program", {}), EOSError);
}

TEST(Process, WorkingFolderAndExtraEnvironment) {
  ScratchFolder scratch;
  ProcessOptions options;
  options.working_folder = scratch.Path();
  // The child reports its folder with links resolved, so the expected name is made canonical too.
  EXPECT_EQ(RunProcess(kHelper, {"cwd"}, options).standard_output,
            std::filesystem::canonical(scratch.Bare()).string());

  ::setenv("QUARNO_TEST_REPLACED", "old", 1);
  // One name is new and the other is already set in the parent, where the extra value has to win.
  // The first value contains "=" itself, so only the first one may divide name from value.
  options.extra_environment = {{"QUARNO_TEST_ADDED", "a value with = and blanks"},
                               {"QUARNO_TEST_REPLACED", "new"}};
  EXPECT_EQ(RunProcess(kHelper, {"env", "QUARNO_TEST_ADDED"}, options).standard_output,
            "a value with = and blanks");
  EXPECT_EQ(RunProcess(kHelper, {"env", "QUARNO_TEST_REPLACED"}, options).standard_output,
            "new");
  // Everything else is inherited.
  EXPECT_EQ(RunProcess(kHelper, {"env", "HOME"}, options).standard_output,
            std::getenv("HOME") != nullptr ? std::getenv("HOME") : "<unset>");
  ::unsetenv("QUARNO_TEST_REPLACED");
}

TEST(Process, CommandInterpreterSeesShellSyntax) {
  // Here ";" and ">&" take effect, whereas the same characters reach a program started by
  // RunProcess as plain text.
  const ProcessResult result = RunCommandInterpreter("echo one; echo two >&2; exit 7");
  EXPECT_EQ(result.standard_output, "one\n");
  EXPECT_EQ(result.standard_error, "two\n");
  EXPECT_EQ(result.exit_code, 7);
}

TEST(Process, DetachedStartRunsOnItsOwn) {
  ScratchFolder scratch;
  // After -c and its command text the shell takes the next argument as $0, so "sh" fills that
  // place and the marker path becomes $1.
  StartDetached("/bin/sh", {"-c", "pwd > \"$1\"", "sh", scratch / "marker"}, scratch.Path());
  bool written = false;
  for (int i = 0; i < 1000 && !written; ++i) {
    // The shell creates the file before pwd writes into it, so the loop waits for the line break
    // and not merely for the file.
    written = ReadFile(scratch / "marker").find('\n') != std::string::npos;
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFile(scratch / "marker"),
            std::filesystem::canonical(scratch.Bare()).string() + "\n");
}

TEST(Process, FindProgramSearchesThePath) {
  // A bare name is looked up along PATH, while a name with a slash is taken as it stands. A folder
  // such as "/" is no program and gives an empty result.
  EXPECT_THAT(FindProgram("sh"), ::testing::EndsWith("/sh"));
  EXPECT_EQ(FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(FindProgram("quarno-no-such-program"), "");
  EXPECT_EQ(FindProgram("/"), "");
  EXPECT_EQ(FindProgram(""), "");
}

// Replaces xdg-open on PATH by a script that records its arguments.
class OpenDocumentTest : public ::testing::Test {
 protected:
  // The scratch folder goes in front of the old PATH, so the script is found before an installed
  // opener while other programs stay reachable.
  void SetUp() override {
    saved_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    log_ = scratch_ / "opened";
    // The script closes each argument with a NUL, so the log shows how many there were, and it
    // overwrites the log on each call. Its exit code comes from OPEN_RESULT, 0 when unset, which
    // lets a test choose failure.
    WriteFile(scratch_ / "xdg-open",
              "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + log_ + "\"\nexit \"${OPEN_RESULT:-0}\"\n");
    ::chmod((scratch_ / "xdg-open").c_str(), 0755);
    ::setenv("PATH", (scratch_.Bare() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::unsetenv("OPEN_RESULT");
  }

  ScratchFolder scratch_;
  // PATH as it was before the test, empty if it was not set; TearDown puts it back for the tests
  // that follow in the same process.
  std::string saved_path_;
  std::string log_;
};

TEST_F(OpenDocumentTest, PassesTheNameAsOneArgument) {
  EXPECT_TRUE(OpenDocument("/tmp/a file; with 'quotes'.txt"));
  // The log must equal the name plus one NUL; a name split at its blanks or its ";" would leave
  // more of them or a shorter text. Reading it at once works because OpenDocument returns only
  // after the opener has run.
  EXPECT_EQ(ReadFile(log_), std::string("/tmp/a file; with 'quotes'.txt") + '\0');

  EXPECT_TRUE(OpenDocument("https://example.org/?a=1&b=2"));
  EXPECT_EQ(ReadFile(log_), std::string("https://example.org/?a=1&b=2") + '\0');

  // A name that looks like an option stays a name.
  EXPECT_TRUE(OpenDocument("-help.txt"));
  // The "./" in front names the same file but keeps the opener from reading the leading dash as an
  // option.
  EXPECT_EQ(ReadFile(log_), std::string("./-help.txt") + '\0');
}

TEST_F(OpenDocumentTest, ReportsFailure) {
  ::setenv("OPEN_RESULT", "2", 1);
  // The opener does start here and exits with 2, so its exit code, and not just a successful
  // start, decides the result.
  EXPECT_FALSE(OpenDocument("/no/such/file"));
  EXPECT_FALSE(OpenDocument(""));
  ::setenv("PATH", (scratch_ / "empty").c_str(), 1);
  EXPECT_FALSE(OpenDocument("/tmp"));  // no opener at all
}

}  // namespace
}  // namespace quarno
