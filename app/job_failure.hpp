// What a command-line job started from the file manager's menu tells when it
// fails: nobody reads its standard error there, so the lines of its failure
// are shown in a message box as well.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace quarno {

// The message box's text from what the job wrote on its error stream: its
// failure lines ("quarno: ..."), without the program's prefix, a line that
// only names what failed ("Extracting a.zip failed.") after all the engine's
// messages before it, which say why; else every line it wrote; else the exit
// status. Nothing is left out: the box scrolls a long text.
std::string JobFailureText(const std::string& errors, int exit_code);

// Shows that text in a message box through the message-box seam.
void ShowJobFailure(const std::string& errors, int exit_code);

// An output stream that writes to two others: the job's errors still reach
// standard error while they are kept for the message box.
class TeeStream : public std::ostream {
 public:
  TeeStream(std::ostream& first, std::ostream& second);

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(std::ostream& first, std::ostream& second) : first_(first), second_(second) {}

   protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    std::ostream& first_;
    std::ostream& second_;
  };
  Buffer buffer_;
};

}  // namespace quarno
