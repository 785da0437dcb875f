#include "app/job_failure.hpp"

#include <sstream>
#include <vector>

#include "platform/base/message_box.hpp"

namespace quarno {

namespace {

constexpr const char* kPrefix = "quarno: ";

}  // namespace

std::string JobFailureText(const std::string& errors, int exit_code) {
  std::vector<std::string> failures, all;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    all.push_back(line);
    if (line.rfind(kPrefix, 0) == 0) failures.push_back(line.substr(std::string(kPrefix).size()));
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
