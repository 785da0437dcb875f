// The source the tar library reads compressed tarballs other than gzip through: the
// data comes out whole and once, and the stream is judged to its very end, where
// its own check value lies past everything a tar reader asks for.
#include "platform/libs/tar32/decoded_stream_source.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/base/temp_folder.hpp"

namespace quarno::arclib {
namespace {

std::string Payload(size_t size) {
  std::string data;
  for (std::uint32_t x = 11; data.size() < size; x = x * 1103515245u + 12345u) {
    data += "row " + std::to_string(x % 997) + '\n';
  }
  data.resize(size);
  return data;
}

// The data in one stream of the filter (an ARCHIVE_FILTER_ code).
std::string Compressed(int filter, const std::string& data) {
  archive* w = archive_write_new();
  archive_write_add_filter(w, filter);
  archive_write_set_format_raw(w);
  archive_write_set_bytes_in_last_block(w, 1);
  std::string out(data.size() + 65536, '\0');
  size_t used = 0;
  EXPECT_EQ(archive_write_open_memory(w, out.data(), out.size(), &used), ARCHIVE_OK);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  EXPECT_EQ(archive_write_header(w, entry), ARCHIVE_OK);
  EXPECT_EQ(archive_write_data(w, data.data(), data.size()), static_cast<la_ssize_t>(data.size()));
  archive_entry_free(entry);
  archive_write_close(w);
  archive_write_free(w);
  out.resize(used);
  return out;
}

struct Outcome {
  bool opened = false;
  std::string data;
  bool whole = false;
};

Outcome ReadAll(const std::string& bytes) {
  const std::string path = CreateTempFileName("decoded-source-");
  std::ofstream(path, std::ios::binary) << bytes;
  Outcome outcome;
  DecodedStreamSource source(path);
  outcome.opened = source.Open();
  if (outcome.opened) {
    const void* block = nullptr;
    std::ptrdiff_t got = 0;
    // A reader that stops early, as the tar reader does at the end marker, then the
    // rest through Finish.
    if ((got = source.Read(&block)) > 0) outcome.data.append(static_cast<const char*>(block), got);
    outcome.whole = got >= 0 && source.Finish();
    EXPECT_EQ(outcome.whole, source.FailureText().empty());
    EXPECT_EQ(source.Finish(), outcome.whole);  // once ended or failed, it stays so
  }
  std::remove(path.c_str());
  return outcome;
}

TEST(DecodedStreamSource, JudgesTheStreamToItsEnd) {
  const std::string data = Payload(3 << 20);
  const std::string bzip2 = Compressed(ARCHIVE_FILTER_BZIP2, data);
  const std::string xz = Compressed(ARCHIVE_FILTER_XZ, data);
  ASSERT_GT(bzip2.size(), 100u);
  ASSERT_GT(xz.size(), 100u);
  // The bzip2 stream's own CRC ends in its last byte; the byte before it lies wholly
  // within it. xz keeps its check of the data before its index and footer.
  std::string bzip2_crc = bzip2;
  bzip2_crc[bzip2_crc.size() - 2] ^= 0x20;
  std::string xz_check = xz;
  xz_check[xz_check.size() - 40] ^= 0x20;
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"whole bzip2", bzip2, true},
      {"bzip2 with its stream CRC wrong", bzip2_crc, false},
      {"bzip2 cut before its end", bzip2.substr(0, bzip2.size() - 6), false},
      {"whole xz", xz, true},
      {"xz with its check wrong", xz_check, false},
      {"xz cut before its end", xz.substr(0, xz.size() - 6), false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = ReadAll(c.bytes);
    ASSERT_TRUE(outcome.opened) << c.name;
    EXPECT_EQ(outcome.whole, c.whole) << c.name;
    EXPECT_EQ(outcome.data, data.substr(0, outcome.data.size())) << c.name;
  }
}

TEST(DecodedStreamSource, LeavesPlainFilesToTheCaller) {
  EXPECT_FALSE(ReadAll(Payload(5000)).opened);
  EXPECT_FALSE(DecodedStreamSource("/nonexistent/file.tbz").Open());
}

}  // namespace
}  // namespace quarno::arclib
