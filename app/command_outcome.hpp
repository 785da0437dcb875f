// What a window command achieved. The engine tells each step's result and its
// reasons through its message event; a command keeps every step that failed,
// with what the engine said meanwhile, so the window can say "Done" only when
// nothing did, and otherwise show what failed and why.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quarno {

// The engine's recent messages, counted from the window's start; a command
// takes a mark and later reads what came after it.
class TEngineMessageLog {
 public:
  void Add(const std::string& message);
  std::size_t Count() const { return count_; }
  // The messages after the mark that can tell why something failed: the
  // texts that only announce an operation's start are left out.
  std::vector<std::string> Since(std::size_t mark) const;

 private:
  // Enough for the reasons of one command; older messages are dropped.
  static constexpr std::size_t kKept = 400;
  std::deque<std::string> kept_;
  std::size_t count_ = 0;
};

class TCommandOutcome {
 public:
  explicit TCommandOutcome(const TEngineMessageLog& log);

  // Records one step: a failed one is kept with what it was, in the words
  // of the command line ("Extracting /a/b.zip"), and the engine's messages
  // since the previous step. Returns ok.
  bool Step(bool ok, const std::string& what);
  // Runs a step that may raise: an error becomes a failed step whose reason
  // is the error's message.
  bool Try(const std::string& what, const std::function<bool()>& step);
  // A failure found by the window itself, with its reason.
  void Fail(const std::string& what, const std::string& reason);

  bool Done() const { return failures_.empty(); }
  // The message box text: for each failure its reasons, then "<what> failed."
  std::string Report() const;
  // One line for the status bar: the last failure and its last reason.
  std::string StatusLine() const;

 private:
  struct Failure {
    std::string what;
    std::vector<std::string> reasons;
  };
  const TEngineMessageLog& log_;
  std::size_t mark_;
  std::vector<Failure> failures_;
};

}  // namespace quarno
