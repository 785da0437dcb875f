// The LHA header walk that rewrites rely on: headers written here read back as
// written, and sizes in hostile headers never lead outside the file.
#include <gtest/gtest.h>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"

namespace quarno::arclib::lha {
namespace {

int Scan(const std::string& bytes, std::vector<MemberSpan>& spans) {
  return ScanMembers(bytes, spans);  // the in-memory walk
}

std::string Member(const std::string& name, const std::string& data) {
  NewHeader header;
  header.name = name;
  header.method = name.ends_with('/') ? "-lhd-" : "-lh0-";
  header.packed_size = header.original_size = static_cast<std::uint32_t>(data.size());
  header.mtime = 1700000000;
  header.mode = 0100644;
  const std::vector<std::uint8_t> h = BuildLevel2Header(header);
  return std::string(h.begin(), h.end()) + data;
}

void Put16(std::string& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// Sets a level-2 header's CRC again after its bytes were changed, so that the walk
// looks past it at the sizes.
void Reseal(std::string& bytes, size_t header_size) {
  const size_t crc_at = 27;  // the CRC is the first extended header
  Put16(bytes, crc_at, 0);
  Put16(bytes, crc_at, Crc16(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), header_size));
}

TEST(LhaHeaders, WrittenHeadersReadBackAndStayOffTheEndMarker) {
  std::string archive = Member("docs/deep/a.txt", "alpha") + Member("docs/", "");
  // A name that makes the header 256 bytes long: one byte of padding moves the size's
  // low byte off zero, which readers would take for the end marker.
  for (size_t n = 1; n < 300; ++n) {
    const std::string m = Member(std::string(n, 'x'), "");
    if (m.size() >= 256 && m.size() <= 257) {
      EXPECT_NE(static_cast<unsigned char>(m[0]), 0) << n;
      archive += m;
      break;
    }
  }
  archive += std::string(1, '\0');
  std::vector<MemberSpan> spans;
  ASSERT_EQ(Scan(archive, spans), 0);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].name, "docs/deep/a.txt");
  EXPECT_EQ(spans[0].data_size, 5u);
  EXPECT_EQ(spans[0].mtime, 1700000000);
  EXPECT_EQ(spans[1].name, "docs/");
  EXPECT_EQ(spans[1].method, "-lhd-");
  EXPECT_EQ(spans[2].End() + 1, archive.size());
}

TEST(LhaHeaders, HostileSizesEndTheWalkWithACode) {
  const std::string good = Member("a.txt", "alpha");
  const size_t header = good.size() - 5;
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
    int code;
  } cases[] = {
      {"not a header at all", [](std::string& b) { b = "plain text, no archive"; },
       kArcErrorNotArchive},
      {"cut inside the header", [&](std::string& b) { b.resize(header - 3); },
       kArcErrorHeaderBroken},
      {"header size past the file",
       [&](std::string& b) {
         Put16(b, 0, 0xFFF0);
       },
       kArcErrorHeaderBroken},
      {"data size past the file",
       [&](std::string& b) {
         b[7] = static_cast<char>(0xFF);
         b[10] = 0x7F;
         Reseal(b, header);
       },
       kArcErrorHeaderBroken},
      {"extended header of size 1",
       [&](std::string& b) {
         Put16(b, 24, 1);
         Reseal(b, header);
       },
       kArcErrorHeaderBroken},
      {"extended header running past the header",
       [&](std::string& b) {
         Put16(b, 24, 0x4000);
         Reseal(b, header);
       },
       kArcErrorHeaderBroken},
      {"header CRC that fails", [](std::string& b) { b[15] ^= 1; }, kArcErrorHeaderBroken},
      {"unknown header level",
       [&](std::string& b) {
         b[20] = 7;
         Reseal(b, header);
       },
       kArcErrorHeaderBroken},
      {"level 0 checksum that fails",
       [](std::string& b) {
         // size, sum, method, packed, original, time, attribute, level 0, name, crc
         b = std::string("\x18\x00-lh0-\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x20\x00\x01x\x00\x00"
                         "x",
                         27);
       },
       kArcErrorHeaderBroken},
      {"level 1 extended headers larger than the packed size",
       [](std::string& b) {
         std::string h("\x19\x00-lh0-\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x01\x01x"
                       "\x00\x00U\x08\x00",
                       27);
         std::uint8_t sum = 0;
         for (size_t i = 2; i < h.size(); ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
         h[1] = static_cast<char>(sum);
         b = h + std::string("\x40\x00\x00\x00\x00\x00\x00\x00", 8);
       },
       kArcErrorHeaderBroken},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.spoil(bytes);
    std::vector<MemberSpan> spans;
    EXPECT_EQ(Scan(bytes, spans), c.code) << c.what;
    for (const MemberSpan& span : spans) EXPECT_LE(span.End(), bytes.size()) << c.what;
  }
}

}  // namespace
}  // namespace quarno::arclib::lha
