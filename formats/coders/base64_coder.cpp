#include "formats/coders/base64_coder.hpp"

#include "formats/coders/coder_header.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {
// Longest line start held back while its kind is unknown; longer lines are
// data or text to pass over, never a header or an end mark.
constexpr size_t kMaxHeldLine = 4096;
constexpr std::string_view kHeaderKeyword = "begin-base64";
}  // namespace

TEncBase64Encoder::TEncBase64Encoder() { SetCodingTable(kBase64Table); }

void TEncBase64Encoder::ProcessBuffer(std::string_view buffer) {
  std::string out;
  out.reserve((buffer.size() + 2) / 3 * 4 + 2);
  size_t pos = 0;
  if (!carry_.empty()) {
    while (carry_.size() < 3 && pos < buffer.size()) carry_ += buffer[pos++];
    if (carry_.size() < 3) return;
    EncodeGroups(carry_, out);
    carry_.clear();
  }
  size_t whole = (buffer.size() - pos) / 3 * 3;
  EncodeGroups(buffer.substr(pos, whole), out);
  carry_.assign(buffer.substr(pos + whole));
  if (out.empty()) return;
  if (AddLineEnd) out += "\r\n";
  QueueData(out);
}

void TEncBase64Encoder::ProcessRemainder(std::string_view remainder) {
  std::string data = carry_;
  data.append(remainder);
  carry_.clear();
  if (data.empty()) return;
  std::string out;
  EncodeGroups(data, out);
  size_t left = data.size() % 3;
  if (left == 1) out.replace(out.size() - 2, 2, "==");
  if (left == 2) out.back() = '=';
  if (AddLineEnd) out += "\r\n";
  QueueData(out);
}

void TEncBase64Encoder::Reset() {
  TEnc3To4Coder::Reset();
  carry_.clear();
}

TEncBase64Decoder::TEncBase64Decoder() {
  SetCodingTable(kBase64Table);
  line_number_ = 1;
}

bool TEncBase64Decoder::IsDataChar(char c) const { return Find(c) >= 0 || c == '='; }

void TEncBase64Decoder::ProcessBuffer(std::string_view buffer) {
  const size_t n = buffer.size();
  for (size_t i = 0; i < n;) {
    if (line_ == Line::kData && state_ != State::kEnded && padding_ == 0) {
      // The common case, whole groups of table characters inside a data line;
      // anything else (line ends, blanks, "=", bad characters) goes by Feed.
      size_t start = i;
      while (i < n) {
        int value = Find(buffer[i]);
        if (value < 0) break;
        group_[group_size_++] = value;
        ++i;
        if (group_size_ == 4) {
          uint8_t bytes[3];
          DecodeGroup(group_, bytes);
          out_.append(reinterpret_cast<const char*>(bytes), 3);
          group_size_ = 0;
        }
      }
      if (i > start) continue;
    }
    Feed(buffer[i++]);
  }
  QueueDecoded();
}

void TEncBase64Decoder::TakeChar(char c) {
  if (state_ == State::kEnded) return;
  switch (line_) {
    case Line::kStart:
      if (state_ == State::kPreamble || c == '=') {
        // A header, an end mark, data or a note: known at the end of the line.
        line_ = Line::kHeld;
        held_.assign(1, c);
        held_all_data_ = IsDataChar(c);
      } else {
        line_ = Line::kData;
        DecodeChar(c);
      }
      break;
    case Line::kHeld:
      held_ += c;
      held_all_data_ = held_all_data_ && IsDataChar(c);
      if (state_ != State::kPreamble && held_.size() > 4) {
        // Not "====": the "=" is out of place, which DecodeChar reports.
        line_ = Line::kData;
        for (char h : held_) DecodeChar(h);
        held_.clear();
      } else if (held_.size() > kMaxHeldLine) {
        if (held_all_data_ && Find(held_[0]) >= 0) {
          CommitPending();
          state_ = State::kPlainData;
          line_ = Line::kData;
          for (char h : held_) DecodeChar(h);
        } else {
          line_ = Line::kSkip;
        }
        held_.clear();
      }
      break;
    case Line::kData:
      DecodeChar(c);
      break;
    case Line::kSkip:
      break;
  }
}

void TEncBase64Decoder::EndLine() {
  if (line_ == Line::kStart && state_ == State::kPreamble && !pending_.empty()) {
    pending_sealed_ = true;  // an empty line after the one held
  }
  if (line_ == Line::kHeld && state_ != State::kEnded) {
    std::string line = TrimRight(held_);
    if (state_ == State::kPreamble) {
      if (IsHeaderLine(line, kHeaderKeyword)) {
        pending_.clear();
        TakeHeader(ParseHeaderLine(line, kHeaderKeyword));
        state_ = State::kHeaderData;
      } else if (line.empty()) {
        if (!pending_.empty()) pending_sealed_ = true;
      } else if (Find(line[0]) >= 0 &&
                 line.find_first_not_of(std::string(CodingTable()) + "=") == std::string::npos) {
        if (pending_sealed_) pending_.clear();  // a word standing alone
        pending_sealed_ = false;
        if (!pending_.empty() || line.size() % 4 == 0 || line.back() == '=') {
          // Base64 without a header, as plain encoders write it: whole
          // groups on a line, or lines that follow one another.
          CommitPending();
          state_ = State::kPlainData;
          for (char h : line) DecodeChar(h);
        } else {
          pending_ = line;
        }
      } else {
        pending_.clear();
        pending_sealed_ = false;
      }
    } else if (line == "====") {
      state_ = State::kEnded;
      SetCompleted(true);
    } else {
      for (char h : line) DecodeChar(h);
    }
  }
  line_ = Line::kStart;
  held_.clear();
  held_all_data_ = true;
  ++line_number_;
}

void TEncBase64Decoder::CommitPending() {
  pending_sealed_ = false;
  if (pending_.empty()) return;
  state_ = State::kPlainData;
  std::string held;
  held.swap(pending_);
  for (char h : held) DecodeChar(h);
}

void TEncBase64Decoder::DecodeChar(char c) {
  if (state_ == State::kEnded || c == ' ' || c == '\t') return;
  if (c == '=') {
    if (padding_ == 0 && group_size_ < 2)
      throw EIdException("Misplaced \"=\" in the Base64 data in line " +
                         IntToStr(line_number_) + ".");
    ++padding_;
    group_[group_size_++] = 0;
  } else {
    int value = Lookup(c);
    if (padding_ > 0)
      throw EIdException("Base64 data after \"=\" in line " + IntToStr(line_number_) + ".");
    group_[group_size_++] = value;
  }
  if (group_size_ == 4) FlushGroup();
}

void TEncBase64Decoder::FlushGroup() {
  uint8_t bytes[3];
  DecodeGroup(group_, bytes);
  out_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(3 - padding_));
  if (padding_ > 0) {
    // Padding closes the data; what follows (such as "====") is passed over.
    state_ = State::kEnded;
    SetCompleted(true);
  }
  group_size_ = 0;
  padding_ = 0;
}

void TEncBase64Decoder::EndOfInput() {
  if (line_ != Line::kStart) EndLine();
  // A line held in doubt with no other text after it was the data.
  if (state_ == State::kPreamble) CommitPending();
  if (state_ == State::kEnded) return;
  // A file with a header is complete only with its end mark, however its
  // last group ends.
  const bool cut_short = state_ == State::kHeaderData;
  if (group_size_ > 0) {
    if (group_size_ == 1 && padding_ == 0)
      throw EIdException("The Base64 data ends in the middle of a group.");
    // Two or three characters without their "=": the bytes they hold.
    while (group_size_ < 4) {
      group_[group_size_++] = 0;
      ++padding_;
    }
    FlushGroup();
  }
  if (cut_short) QueueNotification(kItemMessage, " Data ended without a \"====\" line");
}

}  // namespace quarno
