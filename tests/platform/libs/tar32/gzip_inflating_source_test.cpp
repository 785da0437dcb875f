// The gzip source the tar library reads compressed tarballs through: every member of
// a stream comes out whole and in order, and each way a member can fail its framing
// or its check values ends the stream with that failure, after the data that came
// before it.
#include "platform/libs/tar32/gzip_inflating_source.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/base/temp_folder.hpp"

namespace quarno::arclib {
namespace {

using Failure = GzipInflatingSource::Failure;

// Text that compresses and noise that does not, so that members span many deflate
// blocks and the source's buffers alike.
std::string Payload(size_t size, std::uint32_t seed) {
  std::string data;
  data.reserve(size);
  std::uint32_t x = seed;
  while (data.size() < size) {
    x = x * 1103515245u + 12345u;
    if ((data.size() / 4096) % 2 == 0) {
      data += "line " + std::to_string(x % 97) + " of the same text\n";
    } else {
      data += static_cast<char>(x >> 24);
    }
  }
  data.resize(size);
  return data;
}

// One gzip member of data; with header fields (name, comment, extra, header CRC) when
// asked.
std::string Member(const std::string& data, bool header_fields = false) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header{};
  std::string name = "member.tar";
  std::string comment = "made for a test";
  std::string extra(300, 'x');
  if (header_fields) {
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.comment = reinterpret_cast<Bytef*>(comment.data());
    header.extra = reinterpret_cast<Bytef*>(extra.data());
    header.extra_len = static_cast<uInt>(extra.size());
    header.hcrc = 1;
    EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  }
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Flipped(std::string bytes, size_t at_from_end) {
  bytes.at(bytes.size() - at_from_end) ^= 0x01;
  return bytes;
}

struct Outcome {
  bool opened = false;
  std::string data;  // everything handed out, up to the end or the failure
  Failure failure = Failure::kNone;
};

Outcome ReadAll(const std::string& bytes) {
  const std::string path = CreateTempFileName("gzip-source-");
  std::ofstream(path, std::ios::binary) << bytes;
  Outcome outcome;
  GzipInflatingSource source(path);
  outcome.opened = source.Open();
  if (outcome.opened) {
    const void* block = nullptr;
    std::ptrdiff_t got = 0;
    while ((got = source.Read(&block)) > 0) outcome.data.append(static_cast<const char*>(block), got);
    EXPECT_EQ(got == 0, source.failure() == Failure::kNone);
    // Once ended or failed, it stays so.
    EXPECT_EQ(source.Read(&block), got);
    EXPECT_EQ(source.Produced(), outcome.data.size());
  }
  outcome.failure = source.failure();
  std::remove(path.c_str());
  return outcome;
}

TEST(GzipInflatingSource, ReadsEveryMemberWhole) {
  const std::string a = Payload(700 * 1024, 1);  // more than one output buffer
  const std::string b = Payload(5000, 2);
  const std::string c = Payload(300 * 1024, 3);
  const struct {
    const char* name;
    std::string bytes;
    std::string data;
  } cases[] = {
      {"one member", Member(a), a},
      {"members one after the other", Member(a) + Member(b) + Member(c), a + b + c},
      {"an empty member between", Member(b) + Member("") + Member(c), b + c},
      {"only an empty member", Member(""), ""},
      {"header with name, comment, extra and header CRC", Member(b, true) + Member(c, true),
       b + c},
      // As gzip readers do: bytes that start no member end the stream unread.
      {"trailing bytes that start no member", Member(b) + std::string(700, '\0'), b},
      {"one trailing byte", Member(b) + "\x1f", b},
  };
  for (const auto& c : cases) {
    const Outcome outcome = ReadAll(c.bytes);
    EXPECT_TRUE(outcome.opened) << c.name;
    EXPECT_EQ(outcome.failure, Failure::kNone) << c.name;
    EXPECT_TRUE(outcome.data == c.data) << c.name << ": " << outcome.data.size() << " bytes";
  }
}

TEST(GzipInflatingSource, EachDamageEndsTheStreamWithItsFailure) {
  const std::string a = Payload(400 * 1024, 4);
  const std::string b = Payload(9000, 5);
  const std::string ma = Member(a);
  const std::string mb = Member(b);
  std::string bad_data = ma;
  bad_data[ma.size() / 2] ^= 0x55;
  std::string bad_header_crc = Member(b, true);
  const size_t header_crc_at = 10 + 2 + 300 + 11 + 16;  // fixed fields, extra, name, comment
  bad_header_crc[header_crc_at] ^= 0x01;
  std::string reserved_flag = mb;
  reserved_flag[3] |= 0x20;
  const struct {
    const char* name;
    std::string bytes;
    Failure failure;
    size_t data_before;  // at least this much came out before the failure
  } cases[] = {
      {"CRC of the last member", Flipped(ma, 8), Failure::kCrc, a.size()},
      {"CRC of the first of two", Flipped(ma, 8) + mb, Failure::kCrc, a.size()},
      {"length of the last member", Flipped(ma, 4), Failure::kLength, a.size()},
      {"length of a member that comes first", Flipped(mb, 1) + ma, Failure::kLength, b.size()},
      {"trailer cut short", ma.substr(0, ma.size() - 3), Failure::kTruncated, a.size()},
      {"no trailer at all", ma.substr(0, ma.size() - 8), Failure::kTruncated, a.size()},
      {"data cut short", ma.substr(0, ma.size() / 2), Failure::kTruncated, 0},
      {"a second member cut in its header", mb + ma.substr(0, 6), Failure::kTruncated, b.size()},
      {"a second member with no data", mb + ma.substr(0, 10), Failure::kTruncated, b.size()},
      {"header CRC", bad_header_crc, Failure::kBadHeader, 0},
      {"reserved flag", reserved_flag, Failure::kBadHeader, 0},
      {"second member with another method", mb + std::string("\x1f\x8b\x07\0\0\0\0\0\0\3", 10),
       Failure::kBadHeader, b.size()},
  };
  for (const auto& c : cases) {
    const Outcome outcome = ReadAll(c.bytes);
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
    EXPECT_GE(outcome.data.size(), c.data_before) << c.name;
  }
  // Damage inside the deflate data fails whichever check it meets first, never passes.
  const Outcome damaged = ReadAll(bad_data);
  EXPECT_NE(damaged.failure, Failure::kNone);
  EXPECT_NE(damaged.data, a);
}

TEST(GzipInflatingSource, RefusesWhatIsNoGzipFile) {
  for (const std::string& bytes : {std::string(), std::string("\x1f"),
                                   std::string("\x1f\x8b\x08"), std::string("plain text here")}) {
    const Outcome outcome = ReadAll(bytes);
    EXPECT_FALSE(outcome.opened) << bytes.size();
    EXPECT_NE(outcome.failure, Failure::kNone) << bytes.size();
  }
  GzipInflatingSource missing(PrivateTempBase() + "no such file.gz");
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.failure(), Failure::kCannotOpen);
}

TEST(GzipInflatingSource, FinishReadsOnPastWhatWasTakenAndHoldsTheLastTrailer) {
  const std::string a = Payload(600 * 1024, 6);
  for (const bool damaged : {false, true}) {
    const std::string bytes = damaged ? Flipped(Member(a), 8) : Member(a) + Member(a);
    const std::string path = CreateTempFileName("gzip-finish-");
    std::ofstream(path, std::ios::binary) << bytes;
    GzipInflatingSource source(path);
    ASSERT_TRUE(source.Open());
    const void* block = nullptr;
    ASSERT_GT(source.Read(&block), 0);  // a reader that stops early
    EXPECT_EQ(source.Finish(), !damaged);
    EXPECT_EQ(source.failure(), damaged ? Failure::kCrc : Failure::kNone);
    EXPECT_EQ(source.Produced(), damaged ? a.size() : 2 * a.size());
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace quarno::arclib
