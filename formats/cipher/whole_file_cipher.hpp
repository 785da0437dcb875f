// The whole-file cipher of the encrypted zip wrapper (".czip"): every byte is
// XORed with the high byte of a 16-bit running key, and the key moves on with
// each enciphered byte. Three 16-bit keys (48 bits in all) drive it. It is a
// light scrambling of the system's own, kept byte for byte because stored files
// rely on it; it is not strong encryption and nothing shown to a user may say so.
// The output has the length of the input and no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/exceptions.hpp"

namespace quarno {

// Raised for keys the cipher refuses (all three zero leave the data unchanged).
QUARNO_EXCEPTION(ECipherKeyError, Exception);

struct CipherKeys {
  uint16_t start_key = 0;   // the running key's first value (Key1)
  uint16_t multiplier = 0;  // Key2
  uint16_t addend = 0;      // Key3

  bool AllZero() const { return start_key == 0 && multiplier == 0 && addend == 0; }
};

// Raises ECipherKeyError when the keys are all zero.
void CheckCipherKeys(const CipherKeys& keys);

// The running state, so a file can be worked through in pieces of any size:
// feeding the pieces one after another gives the same bytes as one call over
// the whole.
class TRunningKeyCipher {
 public:
  explicit TRunningKeyCipher(const CipherKeys& keys)
      : key_(keys.start_key), multiplier_(keys.multiplier), addend_(keys.addend) {}

  // In place.
  void Encipher(uint8_t* data, size_t count);
  void Decipher(uint8_t* data, size_t count);

  uint16_t RunningKey() const { return key_; }

 private:
  // Both directions feed the enciphered byte into the key.
  void Advance(uint8_t enciphered) {
    uint32_t next = (static_cast<uint32_t>(key_) + enciphered) * multiplier_ + addend_;
    key_ = static_cast<uint16_t>(next & 0xFFFF);
  }

  uint16_t key_;
  uint16_t multiplier_;
  uint16_t addend_;
};

// Read source, write destination (replacing it). Source and destination may be
// the same file. The destination is written under a temporary name beside it
// and put in place only when complete, so a failure leaves it as it was.
// Raises ECipherKeyError for all-zero keys, EFOpenError when the source cannot
// be opened (nothing is written then), and the stream errors of reading and
// writing.
void EncryptFile(const std::string& source, const std::string& destination,
                 uint16_t start_key, uint16_t multiplier, uint16_t addend);
void DecryptFile(const std::string& source, const std::string& destination,
                 uint16_t start_key, uint16_t multiplier, uint16_t addend);

}  // namespace quarno
