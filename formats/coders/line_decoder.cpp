/*
 * Ends line-based decoding and moves the decoded bytes from out_ to the output queue.
 */
#include "formats/coders/line_decoder.hpp"

namespace quarno {

void TEncLineDecoder::ProcessRemainder(std::string_view remainder) {
  for (char c : remainder) Feed(c);
  // May still decode an open line or a partial group, so queuing comes after it.
  EndOfInput();
  QueueDecoded();
}

void TEncLineDecoder::Reset() {
  TEnc3To4Coder::Reset();
  out_.clear();
}

void TEncLineDecoder::QueueDecoded() {
  if (out_.empty()) return;
  QueueData(out_);
  out_.clear();
}

void TEncLineDecoder::TakeHeader(const CoderHeader& header) {
  permission_ = header.permission;
  SetFileName(header.name);
  QueueNotification(kItemPermission, header.permission);
  QueueNotification(kItemFileName, header.name);
}

}  // namespace quarno
