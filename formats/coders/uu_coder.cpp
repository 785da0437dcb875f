/*
 * Codes bytes as UU or XX text and decodes such text again. The encoder turns each buffer it is
 * handed into whole lines, with the header in front of the first output and the closing lines
 * after the remainder. The decoder gathers characters in line_, which may span several buffers,
 * and EndLine acts on each finished line according to state_: searching, reading a table, data,
 * ended or done. Decoded bytes collect in out_, and ProcessBuffer calls QueueDecoded once it has
 * gone through its buffer.
 */
#include "formats/coders/uu_coder.hpp"

#include <algorithm>

#include "formats/coders/coder_header.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {
// Data lines need at most 85 characters; a header line longer than this is
// refused rather than cut.
constexpr size_t kMaxLine = 4096;
constexpr std::string_view kBegin = "begin";

// The line is the word, in any case, maybe followed by blanks.
bool IsWord(std::string_view line, std::string_view word) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  return line.size() == word.size() && SameText(line, word);
}
}  // namespace

// ---- encoder -------------------------------------------------------------------

TEncUUEncoder::TEncUUEncoder() {
  SetCodingTable(kUUTable);
  SetBufferSize(kDefaultBufferSize);
  AddLineEnd = true;
}

std::string TEncUUEncoder::HeaderText() const {
  std::string out;
  const std::string& table = CodingTable();
  // The 64 characters go out as two lines of 32, which the decoder joins again in table_text_
  // before it takes them as its table.
  if (WriteTable)
    out += "table" + LineEnd() + table.substr(0, 32) + LineEnd() + table.substr(32) + LineEnd();
  // A line break inside the name would end the header early.
  std::string name = FileName();
  std::replace(name.begin(), name.end(), '\r', '_');
  std::replace(name.begin(), name.end(), '\n', '_');
  out += "begin " + IntToStr(Permission) + " " + name + LineEnd();
  return out;
}

void TEncUUEncoder::EncodeLines(std::string_view bytes, std::string& out) const {
  const std::string& table = CodingTable();
  while (!bytes.empty()) {
    // The count is written as one table character, so a line cannot hold more than 63 bytes: a
    // buffer of 100 bytes gives lines of 63 and 37.
    size_t n = std::min<size_t>(bytes.size(), kMaxLineBytes);
    out += table[n];
    EncodeGroups(bytes.substr(0, n), out);
    out += LineEnd();
    bytes.remove_prefix(n);
  }
}

std::string TEncUUEncoder::PendingHeader() {
  if (header_written_) return {};
  header_written_ = true;
  return HeaderText();
}

void TEncUUEncoder::ProcessBuffer(std::string_view buffer) {
  std::string out = PendingHeader();
  EncodeLines(buffer, out);
  QueueData(out);
}

// An empty remainder adds no data line, but the header (if still pending), the count-0 line and
// "end" are written all the same.
void TEncUUEncoder::ProcessRemainder(std::string_view remainder) {
  std::string out = PendingHeader();
  EncodeLines(remainder, out);
  out += CodingTable()[0];
  out += LineEnd();
  out += "end" + LineEnd();
  QueueData(out);
}

// ---- decoder -------------------------------------------------------------------

TEncUUDecoder::TEncUUDecoder() {
  SetCodingTable(kUUTable);
  SetBufferSize(kDefaultBufferSize);
  line_number_ = 1;
}

void TEncUUDecoder::SetCodingTable(std::string_view table) {
  TEnc3To4Coder::SetCodingTable(table);
  // Only a table with the back-quote for 0 gets the blank as a second sign for 0. The XX table
  // starts with "+", so it gets none.
  if (blank_is_zero_ && !table.empty() && table[0] == '`') AddAlias(' ', 0);
}

void TEncUUDecoder::ProcessBuffer(std::string_view buffer) {
  const size_t n = buffer.size();
  for (size_t i = 0; i < n;) {
    char c = buffer[i];
    if (c == '\r' || c == '\n') {
      Feed(c);
      ++i;
      continue;
    }
    // The rest of the line at once, kept up to the longest line of interest.
    after_cr_ = false;
    size_t end = i + 1;
    while (end < n && buffer[end] != '\r' && buffer[end] != '\n') ++end;
    if (state_ != State::kDone) {
      // Cannot wrap below zero: both places that add to line_ stop at kMaxLine. What does not fit
      // is dropped and remembered in line_too_long_, which matters for header and table lines
      // only.
      size_t take = std::min(end - i, kMaxLine - line_.size());
      line_.append(buffer.substr(i, take));
      if (take < end - i) line_too_long_ = true;
    }
    i = end;
  }
  QueueDecoded();
}

void TEncUUDecoder::TakeChar(char c) {
  if (state_ == State::kDone) return;
  if (line_.size() < kMaxLine)
    line_ += c;
  else
    line_too_long_ = true;
}

void TEncUUDecoder::EndLine() {
  // The line is read in place and emptied afterwards, keeping its capacity.
  struct ClearLine {
    TEncUUDecoder& decoder;
    ~ClearLine() {
      decoder.line_.clear();
      decoder.line_too_long_ = false;
      ++decoder.line_number_;
    }
  } clear_line{*this};
  std::string_view line = line_;
  const bool too_long = line_too_long_;
  switch (state_) {
    case State::kSearching:
      if (IsWord(line, "table")) {
        state_ = State::kTable;
        table_text_.clear();
      } else if (IsHeaderLine(line, kBegin)) {
        if (too_long) throw EIdException("The \"begin\" line is too long.");
        ParseHeader(line);
      }
      break;
    case State::kTable:
      if (IsHeaderLine(line, kBegin)) {
        if (too_long) throw EIdException("The \"begin\" line is too long.");
        SetCodingTable(table_text_);
        ParseHeader(line);
      } else {
        table_text_ += line;
        if (table_text_.size() > kTableSize || too_long)
          throw EIdException("No BEGIN statement followed a TABLE");
      }
      break;
    case State::kData:
      // Tested before decoding because "e" is also a count in the XX table (42). A bare "end" is
      // no valid data line there, as 42 bytes need 56 more characters.
      if (IsWord(line, "end")) {
        // Some encoders leave out the count-0 line.
        state_ = State::kDone;
        SetCompleted(true);
      } else if (!line.empty()) {
        DecodeLine(line);
      }
      break;
    case State::kEnded:
      if (IsWord(line, "end")) {
        state_ = State::kDone;
        SetCompleted(true);
      }
      break;
    case State::kDone:
      break;
  }
}

void TEncUUDecoder::ParseHeader(std::string_view line) {
  TakeHeader(ParseHeaderLine(line, kBegin));
  state_ = State::kData;
}

void TEncUUDecoder::DecodeLine(std::string_view line) {
  const size_t count = static_cast<size_t>(Lookup(line[0]));
  if (count == 0) {
    state_ = State::kEnded;
    return;
  }
  // Every started group of three bytes takes four characters: a count of 61 needs 84, which decode
  // to 63 bytes, and the append below keeps the first 61.
  const size_t needed = (count + 2) / 3 * 4;
  // The length character is not trusted: the line must hold what it promises.
  if (line.size() - 1 < needed)
    throw EIdException("Line " + IntToStr(line_number_) +
                       " holds fewer characters than its length character says.");
  char bytes[kTableSize + 3];
  const char* p = line.data() + 1;
  for (size_t g = 0; g < needed; g += 4) {
    int values[4];
    for (int i = 0; i < 4; ++i) {
      values[i] = Find(p[g + i]);
      if (values[i] < 0) Lookup(p[g + i]);  // raises with the character and line
    }
    DecodeGroup(values, reinterpret_cast<uint8_t*>(bytes + g / 4 * 3));
  }
  out_.append(bytes, count);
}

void TEncUUDecoder::EndOfInput() {
  // The last line may lack a line end, so it is handled here before the state is judged.
  if (!line_.empty() || line_too_long_) EndLine();
  if (state_ == State::kTable)
    QueueNotification(kItemMessage, "No BEGIN statement followed a TABLE");
  else if (state_ == State::kData || state_ == State::kEnded)
    QueueNotification(kItemMessage, " Data ended without an END statment");
}

}  // namespace quarno
