#include "app/job_failure.hpp"

#include <sstream>
#include <vector>

#include "app/command_outcome.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {

namespace {

constexpr const char* kPrefix = "quarno: ";
// A failure line that names only what failed ("Extracting a.zip failed.").
constexpr const char* kFailedEnd = " failed.";

}  // namespace

std::string JobFailureText(const std::string& errors, int exit_code) {
  std::vector<std::string> failures, all;
  // The engine's messages say why; the failure line that follows names what.
  TEngineMessageLog said;
  std::size_t mark = 0;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    all.push_back(line);
    if (line.rfind(kPrefix, 0) != 0) {
      said.Add(line);
      continue;
    }
    const std::string failure = line.substr(std::string(kPrefix).size());
    // Every reason, from the first: the engine names why a member failed
    // ("f1.txt: Permission denied") before its count of what was left out, and
    // only the first lines say why.
    if (failure.ends_with(kFailedEnd)) {
      const std::vector<std::string> reasons = said.Since(mark);
      failures.insert(failures.end(), reasons.begin(), reasons.end());
    }
    failures.push_back(failure);
    mark = said.Count();
  }
  const std::vector<std::string>& shown = failures.empty() ? all : failures;
  if (shown.empty()) return "The job failed (exit status " + std::to_string(exit_code) + ").";
  std::string text;
  for (const std::string& line : shown) text += (text.empty() ? "" : "\n") + line;
  return text;
}

void ShowJobFailure(const std::string& errors, int exit_code) {
  MessageBox("Quarno", JobFailureText(errors, exit_code), MB_OK | MB_ICONERROR);
}

TeeStream::TeeStream(std::ostream& first, std::ostream& second)
    : std::ostream(nullptr), buffer_(first, second) {
  rdbuf(&buffer_);
}

int TeeStream::Buffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  const char ch = static_cast<char>(c);
  first_.write(&ch, 1);
  second_.write(&ch, 1);
  return c;
}

std::streamsize TeeStream::Buffer::xsputn(const char* s, std::streamsize n) {
  first_.write(s, n);
  second_.write(s, n);
  return n;
}

int TeeStream::Buffer::sync() {
  first_.flush();
  second_.flush();
  return 0;
}

}  // namespace quarno
