/*
 * Buffers both ends of a member's decoding. The input side hands out bytes from blocks and counts
 * down the packed size, so a decoder cannot run into the next member. The output side gathers
 * bytes and, at each flush, checks the size limit, updates the CRC and passes the block to the
 * sink.
 */
#include "formats/arc/arc_member_io.hpp"

#include <algorithm>
#include <cstring>

#include "formats/arc/arc_crc16.hpp"

namespace quarno {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

ArcPackedInput::ArcPackedInput(TStream& archive, int64_t packed_size)
    : archive_(archive), left_(std::max<int64_t>(packed_size, 0)), buffer_(kBufferSize) {}

// Besides filling the buffer this consumes and returns its first byte, so Read must store that
// byte before copying the rest.
int ArcPackedInput::Refill() {
  pos_ = end_ = 0;
  if (left_ <= 0) return -1;
  int64_t want = std::min<int64_t>(left_, static_cast<int64_t>(buffer_.size()));
  int64_t got = archive_.Read(buffer_.data(), want);
  if (got <= 0) {
    left_ = 0;  // the archive ended early: that is the end of the data
    return -1;
  }
  left_ -= got;
  end_ = static_cast<size_t>(got);
  return buffer_[pos_++];
}

size_t ArcPackedInput::Read(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (pos_ == end_) {
      int first = Refill();
      if (first < 0) break;
      out[done++] = static_cast<uint8_t>(first);
      continue;
    }
    size_t take = std::min(count - done, end_ - pos_);
    std::memcpy(out + done, buffer_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

ArcMemberOutput::ArcMemberOutput(TStream* sink, int64_t limit)
    : sink_(sink), limit_(limit), buffer_(kBufferSize) {}

void ArcMemberOutput::Write(const uint8_t* data, size_t count) {
  while (count > 0) {
    if (fill_ == buffer_.size()) Flush();
    size_t take = std::min(count, buffer_.size() - fill_);
    std::memcpy(buffer_.data() + fill_, data, take);
    fill_ += take;
    data += take;
    count -= take;
  }
}

void ArcMemberOutput::Flush() {
  if (fill_ == 0) return;
  // The limit is checked before the block is written. With a limit of 70000, a first block of
  // 65536 goes out; 5000 more make 70536 and raise, leaving the sink with the first block only.
  if (written_ + static_cast<int64_t>(fill_) > limit_)
    throw EArcDataError("File %s is longer than its stored size");
  crc_ = ArcCrc16(crc_, buffer_.data(), fill_);
  if (sink_ != nullptr) sink_->WriteBuffer(buffer_.data(), static_cast<int64_t>(fill_));
  written_ += static_cast<int64_t>(fill_);
  fill_ = 0;
}

}  // namespace quarno
