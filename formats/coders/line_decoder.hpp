// What the decoders that read their input line by line (Base64, UU, XX) share: the
// line ends ("\r", "\n" or "\r\n", each one end), the decoded bytes gathered until
// they are queued, and the header line that names the coded file.
#pragma once

#include <string>
#include <string_view>

#include "formats/coders/coder_header.hpp"
#include "formats/coders/enc_ascii_coder.hpp"

namespace quarno {

class TEncLineDecoder : public TEnc3To4Coder {
 public:
  bool TakesInputAtOnce() const override { return true; }
  // Feeds the remainder, ends the input and queues what was decoded.
  void ProcessRemainder(std::string_view remainder) override;
  void Reset() override;

  // The permission digits of the header ("" without one).
  const std::string& Permission() const { return permission_; }

 protected:
  // One character of input: a line end ends the line, anything else goes to
  // TakeChar.
  void Feed(char c) {
    if (c == '\n' && after_cr_) {
      after_cr_ = false;  // the second half of "\r\n"
      return;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      EndLine();
      return;
    }
    TakeChar(c);
  }
  // One character of the line being read.
  virtual void TakeChar(char c) = 0;
  // The line being read is complete.
  virtual void EndLine() = 0;
  // The input is complete (a line may still be open).
  virtual void EndOfInput() = 0;

  // Queues the bytes decoded so far as coded data.
  void QueueDecoded();
  // Keeps the header's permission, names the file and reports both.
  void TakeHeader(const CoderHeader& header);

  std::string out_;        // decoded bytes not queued yet
  bool after_cr_ = false;  // the last character fed was "\r"

 private:
  std::string permission_;
};

}  // namespace quarno
