/*
 * Ties engine messages to the command step that failed. The log holds a bounded tail of messages
 * plus a running count, and an outcome keeps a position in that count as its mark. Each step,
 * failed or not, moves the mark on, so a failure carries only messages logged since the step
 * before it.
 */
#include "app/command_outcome.hpp"

#include <algorithm>

#include "platform/base/exceptions.hpp"

namespace quarno {

namespace {

// How many reasons of one failure a message box shows: the last ones, which
// are the engine's last words before it gave up.
constexpr std::size_t kReasonsShown = 12;

// Texts that only say an operation or a script line begins.
bool OnlyAnnounces(const std::string& message) {
  static const char* const kStarts[] = {"Extracting archive",         "Testing archive",
                                        "Adding files to archive",    "Deleting files from archive",
                                        "Creating SFX",               "Finish Loading."};
  for (const char* start : kStarts) {
    if (message == start) return true;
  }
  return message.rfind("Loading lines ", 0) == 0;
}

}  // namespace

void TEngineMessageLog::Add(const std::string& message) {
  kept_.push_back(message);
  if (kept_.size() > kKept) kept_.pop_front();
  // Counts dropped messages too, so marks taken earlier stay valid after the front is popped.
  ++count_;
}

std::vector<std::string> TEngineMessageLog::Since(std::size_t mark) const {
  std::vector<std::string> messages;
  // Number of the oldest message still held: with 10 counted and 4 kept it is 6, so a mark of 3
  // starts at 6 and kept_[0] is message 6.
  const std::size_t first_kept = count_ - kept_.size();
  for (std::size_t i = std::max(mark, first_kept); i < count_; ++i) {
    const std::string& message = kept_[i - first_kept];
    if (!message.empty() && !OnlyAnnounces(message)) messages.push_back(message);
  }
  return messages;
}

TCommandOutcome::TCommandOutcome(const TEngineMessageLog& log) : log_(log), mark_(log.Count()) {}

bool TCommandOutcome::Step(bool ok, const std::string& what) {
  if (!ok) failures_.push_back({what, log_.Since(mark_)});
  mark_ = log_.Count();
  return ok;
}

bool TCommandOutcome::Try(const std::string& what, const std::function<bool()>& step) {
  try {
    return Step(step(), what);
  } catch (const Exception& e) {
    Step(false, what);
    // Step(false) has just added a failure, so back() is that one; the exception's text goes last,
    // where StatusLine picks it up.
    failures_.back().reasons.push_back(e.Message());
  } catch (const std::exception& e) {
    Step(false, what);
    failures_.back().reasons.push_back(e.what());
  }
  return false;
}

void TCommandOutcome::Fail(const std::string& what, const std::string& reason) {
  Step(false, what);
  if (!reason.empty()) failures_.back().reasons.push_back(reason);
}

std::string TCommandOutcome::Report() const {
  std::string text;
  for (const Failure& failure : failures_) {
    if (!text.empty()) text += "\n\n";
    // With 15 reasons skip is 3: the text notes 3 earlier messages and lists the last 12.
    const std::size_t skip =
        failure.reasons.size() > kReasonsShown ? failure.reasons.size() - kReasonsShown : 0;
    if (skip > 0) text += "... (" + std::to_string(skip) + " earlier messages)\n";
    for (std::size_t i = skip; i < failure.reasons.size(); ++i) text += failure.reasons[i] + "\n";
    text += failure.what + " failed.";
  }
  return text;
}

std::string TCommandOutcome::StatusLine() const {
  if (failures_.empty()) return "Done";
  const Failure& last = failures_.back();
  if (last.reasons.empty()) return last.what + " failed.";
  return last.what + " failed: " + last.reasons.back();
}

}  // namespace quarno
