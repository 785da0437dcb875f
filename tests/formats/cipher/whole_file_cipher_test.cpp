/*
 * Checks a byte cipher whose key changes with each byte, first in memory through TRunningKeyCipher
 * and then on files through EncryptFile and DecryptFile. A cipher object carries its running key
 * from call to call, so each direction of a round trip starts with a new object made from the same
 * CipherKeys. The file tests take the in-memory result as their reference, and also cover shared
 * paths, replaced files and failures that must leave the destination alone.
 */
#include "formats/cipher/whole_file_cipher.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Takes two digits at a time; an odd last digit would be dropped, so vectors need whole pairs.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  const std::string noise = testing::NoiseBytes(n, seed);
  return std::vector<uint8_t>(noise.begin(), noise.end());
}

struct GoldenVector {
  CipherKeys keys;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> enciphered;
};

// Worked out by hand from the rule c = p ^ (k >> 8); k = ((k + c) * mul + add) mod 65536.
TEST(RunningKeyCipher, MatchesGoldenVectorsBothWays) {
  // First vector, traced: 'A' is 0x41, and 0x41 ^ 0x12 = 0x53. Then (0x1234 + 0x53) * 0x101 + 7 =
  // 0x13998E, cut to 0x998E, so 'B' becomes 0x42 ^ 0x99 = 0xDB. In the third vector the key has
  // only grown to 120 by the last byte, so its high byte stays 0 and all sixteen bytes pass
  // unchanged.
  const std::vector<GoldenVector> vectors = {
      {{0x1234, 0x0101, 0x0007}, Bytes("AB"), Hex("53db")},
      {{0xBEEF, 0x4E6D, 0x3039}, Bytes("Hello, world!"), Hex("f6cf9b3bf3ec695bb4823acf55")},
      // Start key 0 leaves the first byte as it is.
      {{0x0000, 0x0001, 0x0001}, Hex("000102030405060708090a0b0c0d0e0f"),
       Hex("000102030405060708090a0b0c0d0e0f")},
      {{0x0100, 0x0003, 0x0100}, Hex("0000000000000000"), Hex("01040d287a72590e")},
  };
  for (const auto& v : vectors) {
    std::vector<uint8_t> data = v.plain;
    TRunningKeyCipher(v.keys).Encipher(data.data(), data.size());
    EXPECT_EQ(data, v.enciphered);
    // A new object is needed because the first one's key has moved on. Deciphering must feed the
    // enciphered byte, not the plain one, into the next key, or the two directions drift apart
    // after the first byte.
    TRunningKeyCipher(v.keys).Decipher(data.data(), data.size());
    EXPECT_EQ(data, v.plain);
  }
}

TEST(RunningKeyCipher, PiecesGiveTheSameBytesAsOneCall) {
  const CipherKeys keys{0x5A5A, 0x1F3D, 0x0BAD};
  const std::vector<uint8_t> plain = RandomBytes(10000, 1);
  std::vector<uint8_t> whole = plain;
  TRunningKeyCipher(keys).Encipher(whole.data(), whole.size());

  std::vector<uint8_t> pieces = plain;
  // One object serves all the pieces; making a new one per piece would restart the key at each
  // boundary.
  TRunningKeyCipher cipher(keys);
  std::mt19937 rng(2);
  for (size_t pos = 0; pos < pieces.size();) {
    // Pieces run from 0 to 699 bytes, cut to what is left. A zero length leaves the position where
    // it is and checks that an empty call does not disturb the key.
    size_t n = std::min<size_t>(rng() % 700, pieces.size() - pos);
    cipher.Encipher(pieces.data() + pos, n);
    pos += n;
  }
  EXPECT_EQ(pieces, whole);
}

TEST(RunningKeyCipher, AllZeroKeysAreRefused) {
  // Such keys would pass every byte unchanged.
  std::vector<uint8_t> data = Bytes("plain text");
  // The constructor does not refuse these keys. The refusal lies in CheckCipherKeys, which code
  // using the class directly has to call itself.
  TRunningKeyCipher({0, 0, 0}).Encipher(data.data(), data.size());
  EXPECT_EQ(data, Bytes("plain text"));
  EXPECT_THROW(CheckCipherKeys({0, 0, 0}), ECipherKeyError);
  EXPECT_NO_THROW(CheckCipherKeys({0, 0, 1}));
  EXPECT_NO_THROW(CheckCipherKeys({1, 0, 0}));
}

// Inside namespace quarno a plain `testing::` finds the project's own test helpers, so
// GoogleTest's base class is written with leading colons.
class CipherFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return JoinPath(folder_, name); }

  void Write(const std::string& name, const std::vector<uint8_t>& data) const {
    // The stream is closed when the method returns, so the file is complete before a test
    // enciphers it.
    TFileStream out(Path(name), fmCreate);
    out.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }

  std::vector<uint8_t> Read(const std::string& name) const {
    TFileStream in(Path(name), fmOpenRead);
    std::vector<uint8_t> data(static_cast<size_t>(in.Size()));
    in.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    return data;
  }

  // folder_ is set from scratch_, so scratch_ must be declared first.
  testing::ScratchFolder scratch_{"cipher-test-"};
  std::string folder_ = scratch_.Path();
};

TEST_F(CipherFileTest, RoundTripOverSeveralChunksMatchesTheInMemoryCipher) {
  const CipherKeys keys{0xC0DE, 0x0123, 0x4567};
  const std::vector<uint8_t> plain = RandomBytes(200000, 3);
  Write("a.zip", plain);

  EncryptFile(Path("a.zip"), Path("a.czip"), keys.start_key, keys.multiplier, keys.addend);
  std::vector<uint8_t> expected = plain;
  // One call over all the bytes is the reference: a file routine that restarted the key for a
  // chunk would differ from it.
  TRunningKeyCipher(keys).Encipher(expected.data(), expected.size());
  EXPECT_EQ(Read("a.czip"), expected);

  DecryptFile(Path("a.czip"), Path("b.zip"), keys.start_key, keys.multiplier, keys.addend);
  EXPECT_EQ(Read("b.zip"), plain);
}

TEST_F(CipherFileTest, EmptySourceGivesEmptyDestination) {
  Write("empty", {});
  EncryptFile(Path("empty"), Path("empty.czip"), 1, 2, 3);
  EXPECT_TRUE(FileExists(Path("empty.czip")));
  EXPECT_TRUE(Read("empty.czip").empty());
}

TEST_F(CipherFileTest, SourceAndDestinationMayBeTheSameFile) {
  const std::vector<uint8_t> plain = RandomBytes(100000, 4);
  Write("same", plain);
  EncryptFile(Path("same"), Path("same"), 7, 8, 9);
  // Without this check, a pair of calls that did nothing would pass the round trip as well.
  EXPECT_NE(Read("same"), plain);
  DecryptFile(Path("same"), Path("same"), 7, 8, 9);
  EXPECT_EQ(Read("same"), plain);
}

TEST_F(CipherFileTest, ReplacesAnExistingDestination) {
  Write("src", Bytes("new contents"));
  // The old file has 5000 bytes and the new text 12, so any tail left of the old one would show
  // after deciphering.
  Write("dst", RandomBytes(5000, 5));
  EncryptFile(Path("src"), Path("dst"), 1, 1, 1);
  DecryptFile(Path("dst"), Path("back"), 1, 1, 1);
  EXPECT_EQ(Read("back"), Bytes("new contents"));
}

// Keys and source must be checked before the destination is touched: an existing file keeps its
// bytes, and a new one is not created even for a moment that outlasts the call.
TEST_F(CipherFileTest, FailuresLeaveTheDestinationAsItWas) {
  const std::vector<uint8_t> old = Bytes("old destination");
  Write("dst", old);
  Write("src", Bytes("data"));

  // All-zero keys, in either direction.
  EXPECT_THROW(EncryptFile(Path("src"), Path("dst"), 0, 0, 0), ECipherKeyError);
  EXPECT_THROW(DecryptFile(Path("src"), Path("dst"), 0, 0, 0), ECipherKeyError);
  EXPECT_THROW(EncryptFile(Path("src"), Path("new"), 0, 0, 0), ECipherKeyError);
  // A missing source, or a folder given as the source.
  EXPECT_THROW(EncryptFile(Path("missing"), Path("dst"), 1, 2, 3), EFOpenError);
  EXPECT_THROW(DecryptFile(folder_, Path("dst"), 1, 2, 3), EFOpenError);
  EXPECT_THROW(DecryptFile(Path("missing"), Path("new"), 1, 2, 3), EFOpenError);

  EXPECT_EQ(Read("dst"), old);
  EXPECT_FALSE(FileExists(Path("new")));
}

// The parent folder is missing, so it is creating the destination that fails, with another
// exception type than a source that cannot be opened.
TEST_F(CipherFileTest, UnwritableDestinationRaisesAFileError) {
  Write("src", Bytes("data"));
  EXPECT_THROW(EncryptFile(Path("src"), Path("no-such-folder/out.czip"), 1, 2, 3),
               EFCreateError);
}

}  // namespace
}  // namespace quarno
