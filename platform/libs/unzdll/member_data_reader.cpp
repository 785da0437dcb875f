/*
 * Turns the packed bytes of zip entries into plain data. Open or OpenAes prepares an entry and
 * ends in Start, which notes where its packed bytes lie; Read then draws them through Take, which
 * fills the shared buffer and decrypts, and copies or inflates the result. Place, LocalExtra and
 * LocalName read local headers through the same buffer. Place must set data_offset before an entry
 * is opened, and header reads belong before its first Read, because the inflater's input can point
 * into that buffer.
 */
#include "platform/libs/unzdll/member_data_reader.hpp"

#include <unistd.h>

#include <openssl/core_names.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/little_endian.hpp"
#include "platform/libs/unzdll/crypto_library_calls.hpp"

namespace quarno::ziplib {
namespace {

// plain_ has this size too, so whatever Fill returns fits in it.
constexpr size_t kBuffer = 1 << 16;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalSize = kZipLocalHeaderSize;
constexpr uint16_t kAesMethod = 99;
constexpr uint16_t kAesExtra = 0x9901;
constexpr size_t kAesVerifier = 2;     // password check bytes after the salt
constexpr size_t kAesCode = 10;        // authentication code after the data
constexpr int kAesIterations = 1000;  // of the key derivation
constexpr size_t kAesBlock = 16;

// pread until `count` bytes or the end of the file; the bytes read, -1 on a fault.
ssize_t ReadFully(int fd, void* out, size_t count, uint64_t offset) {
  auto* p = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd, p + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

// The AES format's cipher: the key stream is AES of a block counter, little-endian,
// from 1; the authentication code is HMAC-SHA1 of the encrypted bytes, its first
// ten bytes stored after them.
struct MemberDataReader::Aes {
  // Both free calls accept null, so a half-built object from a failed OpenAes can be destroyed as
  // well. The library is loaded by then, since OpenAes makes this object only after
  // LoadCryptoLibrary succeeds.
  ~Aes() {
    CryptoLibrary().cipher_ctx_free(cipher);
    CryptoLibrary().mac_ctx_free(mac);
  }
  // XORs the key stream over `data`.
  bool Decrypt(unsigned char* data, size_t count) {
    // used carries over between calls, so data may arrive in pieces of any length: after a piece
    // of 10 bytes the next one starts at stream[10].
    for (size_t i = 0; i < count; ++i) {
      if (used == sizeof stream) {
        // A run of counter blocks encrypted at once.
        unsigned char counters[sizeof stream];
        for (size_t block = 0; block < sizeof stream; block += kAesBlock) {
          // Adds one with byte 0 lowest, moving to the next byte only on a wrap: FF 00 becomes 00
          // 01. Counting before the copy makes the first block 1.
          for (size_t b = 0; b < kAesBlock && ++counter[b] == 0; ++b) {
          }
          std::memcpy(counters + block, counter, kAesBlock);
        }
        int made = 0;
        // The input is whole blocks and padding is off, so one call must return the full 1,024
        // bytes.
        if (CryptoLibrary().encrypt_update(cipher, stream, &made, counters, int(sizeof counters)) != 1 ||
            made != int(sizeof stream))
          return false;
        used = 0;
      }
      data[i] ^= stream[used++];
    }
    return true;
  }

  EVP_CIPHER_CTX* cipher = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  unsigned char counter[kAesBlock] = {};
  unsigned char stream[kAesBlock * 64] = {};
  // Starting at the end makes the first byte decrypted produce key stream, so the initial zeros
  // are never used.
  size_t used = sizeof stream;
  unsigned char code[kAesCode] = {};  // as stored
};

MemberDataReader::MemberDataReader(int fd) : fd_(fd), buffer_(new unsigned char[kBuffer]) {}

MemberDataReader::~MemberDataReader() {
  // inflateEnd is due only once inflateInit2 has succeeded.
  if (inflate_ready_) inflateEnd(&inflate_);
}

bool MemberDataReader::Reads(const ZipLayoutEntry& entry) {
  // Bit 0 of the flags marks an encrypted entry.
  return (entry.flags & 1) == 0 && (entry.method == kStored || entry.method == kDeflated);
}

bool MemberDataReader::IsAes(const ZipLayoutEntry& entry) {
  return (entry.flags & 1) != 0 && entry.method == kAesMethod;
}

int64_t MemberDataReader::Fail(std::string problem) {
  problem_ = std::move(problem);
  return -1;
}

bool MemberDataReader::Open(const ZipLayoutEntry& entry) {
  problem_.clear();
  // Left in place, the state of an AES entry abandoned midway would make Take decrypt this one.
  aes_.reset();
  checks_crc_ = true;
  return Start(entry.data_offset, entry.packed_size, entry.method == kDeflated);
}

MemberDataReader::AesStart MemberDataReader::OpenAes(const ZipLayoutEntry& entry,
                                                     const std::string& password) {
  problem_.clear();
  aes_.reset();
  checks_crc_ = true;
  const auto fail = [&](std::string problem) {
    problem_ = std::move(problem);
    aes_.reset();
    return AesStart::kFailed;
  };
  // The format's own field in the local header: its kind (1 or 2), key strength
  // and the method the data are packed in.
  std::string extra;
  if (!LocalExtra(entry, extra)) return fail("the entry's local header is unreadable");
  size_t at = 0;
  // Each extra field is a two-byte kind, a two-byte length and its data: a field with 5 data bytes
  // moves at from 0 to 9.
  while (at + 4 <= extra.size() && ReadLe16(extra.data() + at) != kAesExtra)
    at += 4 + ReadLe16(extra.data() + at + 2);
  // Four header bytes and seven of data are needed. When the loop found no such field, at + 4 is
  // already past the end, so the first test fails it too.
  if (at + 11 > extra.size() || ReadLe16(extra.data() + at + 2) < 7)
    return fail("the entry's AES field is missing or damaged");
  const uint16_t kind = ReadLe16(extra.data() + at + 4);
  const unsigned strength = static_cast<unsigned char>(extra[at + 8]);
  const uint16_t method = ReadLe16(extra.data() + at + 9);
  if ((kind != 1 && kind != 2) || strength < 1 || strength > 3)
    return fail("the entry's AES field is damaged");
  if (method != kStored && method != kDeflated) return AesStart::kNotHere;

  const size_t key_size = 8 + 8 * strength;  // 16, 24 or 32 bytes
  const size_t salt_size = key_size / 2;
  // This also keeps the subtractions of these sizes further down from wrapping.
  if (entry.packed_size < salt_size + kAesVerifier + kAesCode)
    return fail("the entry is too short for its AES header");
  unsigned char salt[16 + kAesVerifier];
  unsigned char stored_code[kAesCode];
  if (!Copy(entry.data_offset, salt, salt_size + kAesVerifier) ||
      !Copy(entry.data_offset + entry.packed_size - kAesCode, stored_code, kAesCode))
    return fail("the archive ends early");
  // Keys for the cipher and the code, then the password's check bytes.
  unsigned char keys[2 * 32 + kAesVerifier];
  // Strength 1 derives 34 bytes: 0 to 15 are the cipher key, 16 to 31 the HMAC key, 32 and 33 the
  // check bytes.
  const size_t derived = 2 * key_size + kAesVerifier;
  std::string unloaded;
  const CryptoLibraryCalls* crypto = LoadCryptoLibrary(unloaded);
  if (crypto == nullptr) return fail(unloaded);
  if (crypto->pbkdf2_hmac_sha1(password.data(), int(password.size()), salt, int(salt_size),
                               kAesIterations, int(derived), keys) != 1)
    return fail("cannot derive the AES key");
  // Two bytes cannot prove a password: about one wrong one in 65,536 passes here and shows only
  // later, as bad data or a failed authentication code.
  if (crypto->memcmp(keys + 2 * key_size, salt + salt_size, kAesVerifier) != 0)
    return fail("wrong password");

  aes_ = std::make_unique<Aes>();
  std::memcpy(aes_->code, stored_code, kAesCode);
  const EVP_CIPHER* cipher = strength == 1   ? crypto->aes_128_ecb()
                             : strength == 2 ? crypto->aes_192_ecb()
                                             : crypto->aes_256_ecb();
  aes_->cipher = crypto->cipher_ctx_new();
  EVP_MAC* hmac = crypto->mac_fetch(nullptr, "HMAC", nullptr);
  aes_->mac = hmac != nullptr ? crypto->mac_ctx_new(hmac) : nullptr;
  // The context holds its own reference to the algorithm, so this one can go at once.
  crypto->mac_free(hmac);
  char digest[] = "SHA1";
  const OSSL_PARAM parameters[] = {
      crypto->param_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      crypto->param_construct_end()};
  if (aes_->cipher == nullptr || aes_->mac == nullptr ||
      crypto->encrypt_init_ex(aes_->cipher, cipher, nullptr, keys, nullptr) != 1 ||
      crypto->cipher_ctx_set_padding(aes_->cipher, 0) != 1 ||
      crypto->mac_init(aes_->mac, keys + key_size, key_size, parameters) != 1)
    return fail("cannot set up AES decryption");
  crypto->cleanse(keys, sizeof keys);
  if (!plain_) plain_.reset(new unsigned char[kBuffer]);
  // The second kind stores no CRC: its code alone vouches for the data.
  checks_crc_ = kind == 1;
  // The encrypted data lie between the check bytes and the code. At strength 3, 128 packed bytes
  // lose 16 of salt, 2 of check and 10 of code, leaving 100 that start 18 bytes in.
  if (!Start(entry.data_offset + salt_size + kAesVerifier,
             entry.packed_size - salt_size - kAesVerifier - kAesCode, method == kDeflated))
    return fail(problem_);
  return AesStart::kOpened;
}

bool MemberDataReader::Start(uint64_t offset, uint64_t packed, bool deflated) {
  position_ = offset;
  left_ = packed;
  deflated_ = deflated;
  ended_ = false;
  if (!deflated_) return true;
  // Negative window bits: raw deflate data, no zlib header, no Adler check.
  if (!inflate_ready_) {
    // Set up once; later deflated entries only reset the state and so allocate nothing.
    inflate_ = z_stream{};
    if (inflateInit2(&inflate_, -MAX_WBITS) != Z_OK) {
      problem_ = "not enough memory to inflate";
      return false;
    }
    inflate_ready_ = true;
  } else if (inflateReset(&inflate_) != Z_OK) {
    problem_ = "cannot restart the inflater";
    return false;
  }
  // Input left over from the entry before must not be fed to this one.
  inflate_.next_in = nullptr;
  inflate_.avail_in = 0;
  return true;
}

// May return less than is wanted when the window ends first: with bytes 0 to 65,535 buffered, 100
// wanted at 65,500 give 36. Callers that need all of them use Copy.
size_t MemberDataReader::Fill(uint64_t offset, size_t want) {
  if (offset < buffer_start_ || offset >= buffer_start_ + buffered_) {
    buffered_ = 0;
    const ssize_t n = ReadFully(fd_, buffer_.get(), kBuffer, offset);
    if (n <= 0) return 0;
    buffer_start_ = offset;
    buffered_ = size_t(n);
  }
  return std::min<uint64_t>(want, buffer_start_ + buffered_ - offset);
}

bool MemberDataReader::Copy(uint64_t offset, void* out, size_t count) {
  if (count == 0) return true;
  if (count > kBuffer) return ReadFully(fd_, out, count, offset) == ssize_t(count);
  // Dropping a window that holds only part of the bytes makes Fill read again from offset, so a
  // count across the window's end still succeeds.
  if (offset < buffer_start_ || offset - buffer_start_ + count > buffered_) buffered_ = 0;
  if (Fill(offset, count) < count) return false;
  std::memcpy(out, buffer_.get() + (offset - buffer_start_), count);
  return true;
}

bool MemberDataReader::Place(ZipLayoutEntry& entry, uint64_t directory_offset) {
  unsigned char header[kLocalSize];
  // The read runs on past the header, so a small entry's data are often in the buffer before Open.
  if (!Copy(entry.local_offset, header, kLocalSize)) {
    problem_ = "its local header cannot be read";
    return false;
  }
  const char* problem = PlaceEntryData(entry, header, directory_offset);
  if (problem == nullptr) return true;
  problem_ = problem;
  return false;
}

bool MemberDataReader::LocalExtra(const ZipLayoutEntry& entry, std::string& out) {
  unsigned char header[kLocalSize];
  if (!Copy(entry.local_offset, header, kLocalSize) || ReadLe32(header) != kLocalSignature)
    return false;
  out.resize(ReadLe16(header + 28));
  // The extra fields follow the name, whose length is at 26; their own length is at 28.
  return Copy(entry.local_offset + kLocalSize + ReadLe16(header + 26), out.data(), out.size());
}

bool MemberDataReader::LocalName(const ZipLayoutEntry& entry, std::string& out) {
  unsigned char header[kLocalSize];
  if (!Copy(entry.local_offset, header, kLocalSize) || ReadLe32(header) != kLocalSignature)
    return false;
  out.resize(ReadLe16(header + 26));
  return Copy(entry.local_offset + kLocalSize, out.data(), out.size());
}

size_t MemberDataReader::Take(const unsigned char*& data, size_t want) {
  want = size_t(std::min<uint64_t>(want, left_));
  // Lets callers tell a read fault, which sets errno, from the file's end, which leaves it 0.
  errno = 0;
  const size_t n = Fill(position_, want);
  if (n == 0) return 0;
  data = buffer_.get() + (position_ - buffer_start_);
  if (aes_) {
    // Decrypted apart: the buffer keeps the file's bytes for the reads after.
    unsigned char* plain = plain_.get();
    std::memcpy(plain, data, n);
    // The code covers the encrypted bytes, so the MAC gets the untouched buffer and only the copy
    // is decrypted.
    if (CryptoLibrary().mac_update(aes_->mac, data, n) != 1 || !aes_->Decrypt(plain, n)) return 0;
    data = plain;
  }
  position_ += n;
  left_ -= n;
  return n;
}

bool MemberDataReader::Authentic() {
  if (!aes_) return true;
  // What is left after the packed stream's end counts too.
  const unsigned char* data = nullptr;
  // A deflate stream can end before its packed bytes do, and the MAC needs them all.
  while (left_ > 0) {
    if (Take(data, kBuffer) == 0) {
      problem_ = errno != 0 ? std::strerror(errno) : "the archive ends early";
      return false;
    }
  }
  unsigned char code[EVP_MAX_MD_SIZE];
  size_t size = 0;
  const bool made = CryptoLibrary().mac_final(aes_->mac, code, &size, sizeof code) == 1 && size >= kAesCode;
  // SHA-1 makes 20 bytes, of which the format keeps the first ten.
  const bool same = made && CryptoLibrary().memcmp(code, aes_->code, kAesCode) == 0;
  // The MAC context is spent after its final call.
  aes_.reset();
  if (!same) problem_ = "the data do not match their authentication code (damaged)";
  return same;
}

int64_t MemberDataReader::Read(char* out, size_t capacity) {
  if (!deflated_) {
    if (capacity == 0) return 0;
    // The code is checked only here for stored entries, so a caller must read on until 0 or -1
    // before relying on the data.
    if (left_ == 0) return Authentic() ? 0 : -1;
    const size_t want = size_t(std::min<uint64_t>(capacity, left_));
    size_t n = 0;
    // AES data must pass through Take to be authenticated and decrypted, so they never take this
    // shortcut.
    if (want >= kBuffer && !aes_) {
      // Large reads go straight to the caller's memory.
      const ssize_t got = ReadFully(fd_, out, want, position_);
      if (got <= 0) return Fail(got < 0 ? std::strerror(errno) : "the archive ends early");
      n = size_t(got);
      position_ += n;
      left_ -= n;
    } else {
      const unsigned char* data = nullptr;
      n = Take(data, std::min(want, kBuffer));
      if (n == 0) return Fail(errno != 0 ? std::strerror(errno) : "the archive ends early");
      std::memcpy(out, data, n);
    }
    return int64_t(n);
  }

  if (ended_ || capacity == 0) return 0;
  inflate_.next_out = reinterpret_cast<Bytef*>(out);
  // zlib counts in 32 bits; a larger capacity is served over several calls.
  inflate_.avail_out = uInt(std::min<size_t>(capacity, UINT32_MAX));
  const uInt room = inflate_.avail_out;
  while (inflate_.avail_out > 0) {
    if (inflate_.avail_in == 0 && left_ > 0) {
      // The input points into the buffer, which is refilled only once it is used up.
      const unsigned char* data = nullptr;
      const size_t n = Take(data, kBuffer);
      if (n == 0) return Fail(errno != 0 ? std::strerror(errno) : "the archive ends early");
      inflate_.next_in = const_cast<Bytef*>(data);
      inflate_.avail_in = uInt(n);
    }
    const int result = inflate(&inflate_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended_ = true;
      // On a mismatch the bytes inflated in this call are not reported to the caller.
      if (!Authentic()) return -1;
      break;
    }
    // No input left and no stream end means truncated data. Any other Z_BUF_ERROR only asks for
    // more input, which the next round supplies.
    if (result == Z_BUF_ERROR && inflate_.avail_in == 0 && left_ == 0)
      return Fail("the compressed data end early");
    if (result != Z_OK && result != Z_BUF_ERROR)
      return Fail(std::string("compressed data invalid (") +
                  (inflate_.msg != nullptr ? inflate_.msg : "inflate failed") + ")");
  }
  return int64_t(room - inflate_.avail_out);
}

}  // namespace quarno::ziplib
