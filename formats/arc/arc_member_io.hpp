// The two ends of one member's decoding: the packed bytes read from the
// archive (never more than the member's packed size) and the unpacked bytes
// written out with their running CRC-16 (never more than the stored size).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

// A member's data do not decode; it ends that member only. A "%s" in the
// message stands for the member's name.
QUARNO_EXCEPTION(EArcDataError, Exception);

class ArcPackedInput {
 public:
  // Reads `packed_size` bytes from the archive's current position.
  ArcPackedInput(TStream& archive, int64_t packed_size);
  ArcPackedInput(const ArcPackedInput&) = delete;
  ArcPackedInput& operator=(const ArcPackedInput&) = delete;

  // The next byte, or -1 once the packed data are used up.
  int Get() { return pos_ < end_ ? buffer_[pos_++] : Refill(); }
  // Up to `count` bytes into `out`; the number read (0 at the end).
  size_t Read(uint8_t* out, size_t count);

 private:
  int Refill();

  TStream& archive_;
  int64_t left_;  // bytes of the member not yet taken into the buffer
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

class ArcMemberOutput {
 public:
  // `sink` may be null (the bytes are only counted and checked). More than
  // `limit` bytes raise EArcDataError.
  ArcMemberOutput(TStream* sink, int64_t limit);
  ArcMemberOutput(const ArcMemberOutput&) = delete;
  ArcMemberOutput& operator=(const ArcMemberOutput&) = delete;

  void Put(uint8_t byte) {
    if (fill_ == buffer_.size()) Flush();
    buffer_[fill_++] = byte;
  }
  void Write(const uint8_t* data, size_t count);
  // Writes what is buffered; call once more at the end of the member.
  void Flush();

  uint16_t Crc() const { return crc_; }
  int64_t Count() const { return written_ + static_cast<int64_t>(fill_); }

 private:
  TStream* sink_;
  int64_t limit_;
  std::vector<uint8_t> buffer_;
  size_t fill_ = 0;
  int64_t written_ = 0;
  uint16_t crc_ = 0;
};

// The run-length layer in front of the output: 0x90 n repeats the last byte
// so that it stands n times in all; 0x90 0 is a 0x90 itself.
template <class Output>
class RunLengthOutput {
 public:
  explicit RunLengthOutput(Output& out) : out_(out) {}

  void Put(uint8_t byte) {
    if (!after_marker_) {
      if (byte == kMarker) {
        after_marker_ = true;
      } else {
        out_.Put(byte);
        last_ = byte;
      }
      return;
    }
    after_marker_ = false;
    if (byte == 0) {
      out_.Put(kMarker);
    } else {
      for (int n = byte; --n > 0;) out_.Put(last_);
    }
  }

 private:
  static constexpr uint8_t kMarker = 0x90;
  Output& out_;
  bool after_marker_ = false;
  uint8_t last_ = 0;
};

}  // namespace quarno
