// Base64 (the alphabet and "=" padding of the MIME rules).
#pragma once

#include <string>
#include <string_view>

#include "formats/coders/enc_ascii_coder.hpp"
#include "formats/coders/line_decoder.hpp"

namespace quarno {

inline constexpr std::string_view kBase64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Codes each full buffer whole, with no line breaks inside it. Bytes that do
// not fill a last group of three wait for the next buffer, so only the end of
// the input is padded and the output is one valid Base64 text.
class TEncBase64Encoder : public TEnc3To4Coder {
 public:
  TEncBase64Encoder();
  void ProcessBuffer(std::string_view buffer) override;
  void ProcessRemainder(std::string_view remainder) override;
  void Reset() override;

 private:
  std::string carry_;
};

// Splits the input at line ends ("\r", "\n", "\r\n") and decodes groups of
// four characters. A "begin-base64 MODE NAME" line reports the permission and
// the file name; a "====" line ends such a file. Lines before any header or
// data that are not Base64 (mail headers, notes) are passed over. Blanks and
// tabs inside data are ignored; any other character outside the alphabet
// raises EIdTableNotFound. Lines may be of any length.
class TEncBase64Decoder : public TEncLineDecoder {
 public:
  TEncBase64Decoder();
  void ProcessBuffer(std::string_view buffer) override;

  bool HeaderFound() const { return state_ != State::kPreamble && state_ != State::kPlainData; }

 private:
  enum class State { kPreamble, kPlainData, kHeaderData, kEnded };
  enum class Line { kStart, kHeld, kData, kSkip };

  void TakeChar(char c) override;
  void EndLine() override;
  void EndOfInput() override;
  void DecodeChar(char c);
  // Decodes the line held in doubt as headerless data.
  void CommitPending();
  void FlushGroup();
  bool IsDataChar(char c) const;

  State state_ = State::kPreamble;
  Line line_ = Line::kStart;
  std::string held_;  // the start of a line whose kind is not known yet
  // A line before any header or data that holds only Base64 characters but
  // no whole groups (its length is no multiple of four, and it has no
  // padding): a word of text ("Hello"), the first line of data wrapped at an
  // odd width, or short data without padding. It is decoded when another
  // such line follows it directly or nothing else follows it, and dropped
  // before a header or other text.
  std::string pending_;
  bool pending_sealed_ = false;  // an empty line came after it
  bool held_all_data_ = true;
  int group_[4] = {};
  int group_size_ = 0;
  int padding_ = 0;
};

}  // namespace quarno
