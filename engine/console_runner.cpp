#include "engine/console_runner.hpp"

#include "platform/base/exceptions.hpp"
#include "platform/base/process.hpp"

namespace quarno {

TConsoleLineCollector::TConsoleLineCollector(TStrings& lines, TConsoleLineEvent on_line)
    : lines_(lines), on_line_(std::move(on_line)) {}

void TConsoleLineCollector::HandOver() {
  if (new_entry_ || lines_.Count() == 0) {
    lines_.Add(buffer_);
  } else {
    lines_.Put(lines_.Count() - 1, buffer_);
  }
  if (on_line_) on_line_(buffer_);
  buffer_.clear();
  new_entry_ = false;
}

void TConsoleLineCollector::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      bare_line_feed_ = previous_ != '\r';
      if (bare_line_feed_) {
        // A line ended by a line feed alone (the usual form here) is complete.
        new_entry_ = true;
        HandOver();
      }
      new_entry_ = true;
    } else if (c == '\r') {
      HandOver();
    } else {
      buffer_ += c;
      if (buffer_.size() >= kMaxLine) {
        new_entry_ = true;
        HandOver();
      }
    }
    previous_ = c;
  }
}

void TConsoleLineCollector::Finish() {
  // After a bare line feed the last line is complete already; otherwise the
  // last buffer is handed over even when empty (a final CR LF leaves an empty
  // last entry).
  if (buffer_.empty() && previous_ == '\n' && bare_line_feed_) return;
  HandOver();
}

int RunConsole(const std::string& program, const std::vector<std::string>& arguments,
               TStrings& lines, TConsoleLineEvent on_line) {
  const std::string found = FindProgram(program);
  if (found.empty()) throw EInOutError("Could not find file " + program);
  TConsoleLineCollector collector(lines, std::move(on_line));
  ProcessOptions options;
  options.output = OutputMode::kCapture;
  options.on_standard_output = [&collector](std::string_view block) { collector.Feed(block); };
  ProcessResult result;
  try {
    result = RunProcess(found, arguments, options);
  } catch (const EOSError& e) {
    throw EInOutError(e.Message());
  }
  collector.Finish();
  if (!result.Succeeded() && !result.standard_error.empty()) {
    TStringList errors;
    errors.SetText(result.standard_error);
    lines.AddStrings(errors);
  }
  return result.exit_code;
}

bool RunAndWait(const std::string& file, const std::vector<std::string>& arguments) {
  try {
    ProcessOptions options;
    options.output = OutputMode::kInherit;
    RunProcess(file, arguments, options);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace quarno
