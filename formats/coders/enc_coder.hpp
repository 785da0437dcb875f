// The streaming coder components: input is taken piece by piece into a buffer,
// every full buffer is coded, and the output waits in a queue of text items
// "<code>;<text>" (code 0: coded data, other codes: notifications such as the
// file name found in a header).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/base/exceptions.hpp"

namespace quarno {

// Coding errors: a bad header or table, data cut short.
QUARNO_EXCEPTION(EIdException, Exception);
// A character that the coding table does not hold.
QUARNO_EXCEPTION(EIdTableNotFound, EIdException);

// Codes of the output items.
inline constexpr int kItemCodedData = 0;
inline constexpr int kItemFileName = 1;    // text: the name from a header
inline constexpr int kItemPermission = 2;  // text: the permission digits from a header
inline constexpr int kItemMessage = 3;     // text: a warning about the input

// The text before the first delimiter (all of text when it has none). With
// delete_part, that part and the delimiter are removed from text (all of it
// when there is no delimiter).
std::string CutAtDelimiter(std::string& text, std::string_view delimiter, bool delete_part);

// The root of the coder family: a non-visual component.
class TEncBaseComponent {
 public:
  TEncBaseComponent() = default;
  virtual ~TEncBaseComponent() = default;
  TEncBaseComponent(const TEncBaseComponent&) = delete;
  TEncBaseComponent& operator=(const TEncBaseComponent&) = delete;
};

// The pass-through coder ("application/octet-stream"); the base of all others.
class TEncCoder : public TEncBaseComponent {
 public:
  static constexpr int kDefaultBufferSize = 4096;

  TEncCoder();

  // Counts the input, buffers it and codes every full buffer. Returns the
  // finished output when the coder has completed, else the coded data queued
  // so far (one "0;" item, or "" when there is none).
  std::string ProcessString(std::string_view text);

  // Codes the buffer in full.
  virtual void ProcessBuffer(std::string_view buffer);
  // Decoders keep their own unfinished line and group, so they take every
  // piece of input at once (a header line passed in reports its name right
  // away) in pieces of at most the buffer size.
  virtual bool TakesInputAtOnce() const { return false; }
  // Codes what is left at the end of the input.
  virtual void ProcessRemainder(std::string_view remainder);
  // Ends the input: codes the remainder, sets the completed flag and returns
  // the queued coded data.
  virtual std::string FinishInput();
  // The first notification item of the queue ("<code>;<text>"), "" when none.
  virtual std::string TakeNotification();
  // All coded data of the queue joined into one "0;" item, "" when none.
  virtual std::string TakeCodedData();
  // Empties the buffer and the queue.
  virtual void Reset();
  virtual void SetFileName(const std::string& name) { file_name_ = name; }
  // At least 1 byte.
  virtual void SetBufferSize(int size);

  const std::string& FileName() const { return file_name_; }
  int BufferSize() const { return static_cast<int>(buffer_size_); }
  bool Completed() const { return completed_; }
  void SetCompleted(bool completed) { completed_ = completed; }
  uint64_t InputCount() const { return input_count_; }
  uint64_t OutputCount() const { return output_count_; }

  // Coded chunks get "\r\n" appended.
  bool AddLineEnd = false;

 protected:
  void QueueData(std::string_view data);
  void QueueNotification(int code, std::string_view text);

 private:
  struct Item {
    int code;
    std::string text;
  };

  std::string buffer_;
  size_t buffer_size_ = kDefaultBufferSize;
  std::deque<Item> queue_;
  std::string file_name_;
  uint64_t input_count_ = 0;
  uint64_t output_count_ = 0;
  bool completed_ = false;
};

}  // namespace quarno
