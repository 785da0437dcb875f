// UU and XX: lines of a length character and groups of four table characters,
// between a "begin MODE NAME" header and an "end" line.
#pragma once

#include <string>
#include <string_view>

#include "formats/coders/enc_ascii_coder.hpp"
#include "formats/coders/line_decoder.hpp"

namespace quarno {

// The back-quote for 0, then the characters 33 to 95.
inline constexpr std::string_view kUUTable =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
inline constexpr std::string_view kXXTable =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Each full buffer becomes one line (lines hold at most 63 bytes, the largest
// count the table can give). The header goes before the first line, and
// finishing adds the count-0 line and "end". Lines end in "\r\n".
class TEncUUEncoder : public TEnc3To4Coder {
 public:
  static constexpr int kDefaultBufferSize = 61;
  static constexpr int kMaxLineBytes = 63;

  TEncUUEncoder();
  void ProcessBuffer(std::string_view buffer) override;
  void ProcessRemainder(std::string_view remainder) override;
  // The header lines: the table (when WriteTable is set) and "begin".
  virtual std::string HeaderText() const;

  // Written in the header as its decimal digits.
  int Permission = 644;
  // Put a "table" block with the coding table before the header.
  bool WriteTable = false;

 private:
  // The header before the first line, "" after it.
  std::string PendingHeader();
  void EncodeLines(std::string_view bytes, std::string& out) const;
  std::string LineEnd() const { return AddLineEnd ? "\r\n" : "\n"; }

  bool header_written_ = false;
};

class TEncXXEncoder : public TEncUUEncoder {
 public:
  TEncXXEncoder() { SetCodingTable(kXXTable); }
};

// Lines before the header are passed over; "table" starts a coding table
// given by the following lines up to the "begin" line. After the header each
// line's first character gives its byte count and the groups after it are
// decoded and cut to that count; a line too short for its count is an error,
// characters beyond it are ignored. A count-0 line and "end" finish. Line
// ends may be "\r", "\n" or "\r\n"; lines may be of any length.
class TEncUUDecoder : public TEncLineDecoder {
 public:
  static constexpr int kDefaultBufferSize = 8;

  TEncUUDecoder();
  void ProcessBuffer(std::string_view buffer) override;
  void SetCodingTable(std::string_view table) override;
  // Reads a "begin" line: reports the permission and the file name.
  virtual void ParseHeader(std::string_view line);

  bool HeaderFound() const { return state_ != State::kSearching && state_ != State::kTable; }

 protected:
  // Whether a blank also stands for 0 (old UU encoders wrote it so).
  bool blank_is_zero_ = true;

 private:
  enum class State { kSearching, kTable, kData, kEnded, kDone };

  void TakeChar(char c) override;
  void EndLine() override;
  void EndOfInput() override;
  void DecodeLine(std::string_view line);

  State state_ = State::kSearching;
  std::string line_;
  bool line_too_long_ = false;
  std::string table_text_;
};

class TEncXXDecoder : public TEncUUDecoder {
 public:
  TEncXXDecoder() {
    blank_is_zero_ = false;
    SetCodingTable(kXXTable);
  }
};

}  // namespace quarno
