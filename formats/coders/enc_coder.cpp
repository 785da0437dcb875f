/*
 * Collects input into buffers of a set size, codes them and hands the output back through one
 * queue. ProcessString cuts the input for ProcessBuffer, FinishInput passes the rest to
 * ProcessRemainder, and the coded bytes reach the queue through QueueData. Coded data and
 * notifications share that queue but leave it separately, so notifications wait until
 * TakeNotification fetches them.
 */
#include "formats/coders/enc_coder.hpp"

#include <algorithm>

namespace quarno {

std::string CutAtDelimiter(std::string& text, std::string_view delimiter, bool delete_part) {
  size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  if (at == std::string::npos) {
    std::string all = text;
    if (delete_part) text.clear();
    return all;
  }
  std::string head = text.substr(0, at);
  if (delete_part) text.erase(0, at + delimiter.size());
  return head;
}

TEncCoder::TEncCoder() { buffer_.reserve(buffer_size_); }

std::string TEncCoder::ProcessString(std::string_view text) {
  input_count_ += text.size();
  if (TakesInputAtOnce()) {
    // Nothing enters buffer_ on this path, so FinishInput later hands over an empty remainder.
    for (; !text.empty(); text.remove_prefix(std::min(text.size(), buffer_size_)))
      ProcessBuffer(text.substr(0, buffer_size_));
    return TakeCodedData();
  }
  while (!text.empty()) {
    // Whole buffers straight from the text, without copying.
    if (buffer_.empty() && text.size() >= buffer_size_) {
      // With a buffer of 4096, 10000 bytes are coded as two direct pieces, and the last 1808 wait
      // in buffer_.
      ProcessBuffer(text.substr(0, buffer_size_));
      text.remove_prefix(buffer_size_);
      continue;
    }
    size_t take = std::min(buffer_size_ - buffer_.size(), text.size());
    buffer_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (buffer_.size() == buffer_size_) {
      ProcessBuffer(buffer_);
      buffer_.clear();
    }
  }
  return TakeCodedData();
}

void TEncCoder::ProcessBuffer(std::string_view buffer) {
  QueueData(buffer);
  if (AddLineEnd) QueueData("\r\n");
}

void TEncCoder::ProcessRemainder(std::string_view remainder) {
  if (remainder.empty()) return;
  QueueData(remainder);
  if (AddLineEnd) QueueData("\r\n");
}

std::string TEncCoder::FinishInput() {
  std::string rest;
  // Emptied before coding, so an exception or a second call does not code the same bytes again.
  rest.swap(buffer_);
  ProcessRemainder(rest);
  completed_ = true;
  return TakeCodedData();
}

std::string TEncCoder::TakeNotification() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->code == kItemCodedData) continue;
    std::string item = std::to_string(it->code) + ";" + it->text;
    queue_.erase(it);
    return item;
  }
  return {};
}

std::string TEncCoder::TakeCodedData() {
  // Data items carry their "0;" from the start, so the usual single item
  // leaves the queue without a copy. Notifications stay queued in their order;
  // data never waits behind them.
  std::string data;
  std::deque<Item> rest;
  for (auto& item : queue_) {
    if (item.code != kItemCodedData)
      rest.push_back(std::move(item));
    else if (data.empty())
      data = std::move(item.text);
    else
      data.append(item.text, 2, std::string::npos);
  }
  queue_.swap(rest);
  return data;
}

// The counters, the file name and the completed flag keep their values.
void TEncCoder::Reset() {
  buffer_.clear();
  queue_.clear();
}

void TEncCoder::SetBufferSize(int size) {
  buffer_size_ = static_cast<size_t>(std::max(size, 1));
  // Needed after shrinking: ProcessString subtracts the held size from buffer_size_, and the
  // unsigned result would wrap around if more were held.
  if (buffer_.size() >= buffer_size_) {
    ProcessBuffer(buffer_);
    buffer_.clear();
  }
}

void TEncCoder::QueueData(std::string_view data) {
  if (data.empty()) return;
  // Counts the payload only, not the "0;" prefix.
  output_count_ += data.size();
  // Consecutive data joins one item, so the queue stays short.
  if (!queue_.empty() && queue_.back().code == kItemCodedData) {
    queue_.back().text.append(data);
    return;
  }
  std::string text;
  text.reserve(data.size() + 2);
  text.append("0;").append(data);
  queue_.push_back({kItemCodedData, std::move(text)});
}

void TEncCoder::QueueNotification(int code, std::string_view text) {
  queue_.push_back({code, std::string(text)});
}

}  // namespace quarno
