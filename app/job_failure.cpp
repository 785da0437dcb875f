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
// The engine's last words before such a failure: why it gave up.
constexpr std::size_t kReasonsPerFailure = 5;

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
    if (failure.ends_with(kFailedEnd)) {
      const std::vector<std::string> reasons = said.Since(mark);
      const std::size_t first =
          reasons.size() > kReasonsPerFailure ? reasons.size() - kReasonsPerFailure : 0;
      failures.insert(failures.end(), reasons.begin() + static_cast<std::ptrdiff_t>(first),
                      reasons.end());
    }
    failures.push_back(failure);
    mark = said.Count();
  }
  const std::vector<std::string>& shown = failures.empty() ? all : failures;
  if (shown.empty()) return "The job failed (exit status " + std::to_string(exit_code) + ").";
  std::string text;
  const int count = static_cast<int>(shown.size());
  for (int i = 0; i < count && i < kMaxFailureLines; ++i) text += (i == 0 ? "" : "\n") + shown[i];
  if (count > kMaxFailureLines) {
    text += "\n... and " + std::to_string(count - kMaxFailureLines) + " more.";
  }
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
