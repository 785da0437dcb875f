/*
 * Enciphers or deciphers a whole file with a running 16-bit key. EncryptFile and DecryptFile
 * differ only in the direction they pass to CipherFile, which sends the source in chunks through
 * one TRunningKeyCipher into a temporary file and then renames that over the destination. The
 * cipher object must live across all chunks, since its key depends on every byte before.
 */
#include "formats/cipher/whole_file_cipher.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

void CheckCipherKeys(const CipherKeys& keys) {
  // One key other than 0 is enough to pass.
  if (keys.AllZero())
    throw ECipherKeyError(
        "The three keys must not all be 0: such keys leave the file unchanged.");
}

// With key 0x1234, multiplier 3 and addend 5, byte 0x41 becomes 0x41 ^ 0x12 = 0x53. The key moves
// on to (0x1234 + 0x53) * 3 + 5 = 0x379A, so the next byte is XORed with 0x37.
void TRunningKeyCipher::Encipher(uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t c = static_cast<uint8_t>(data[i] ^ (key_ >> 8));
    data[i] = c;
    Advance(c);
  }
}

void TRunningKeyCipher::Decipher(uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Saved before it is overwritten, because the key must advance with the enciphered byte, as in
    // Encipher; otherwise the two keys would part after the first byte.
    uint8_t c = data[i];
    data[i] = static_cast<uint8_t>(c ^ (key_ >> 8));
    Advance(c);
  }
}

namespace {

constexpr size_t kChunkSize = 64 * 1024;

// Removes the temporary file unless it was put in place.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string name) : name_(std::move(name)) {}
  ~TempFileGuard() {
    if (!name_.empty()) DeleteFile(name_);
  }
  void Release() { name_.clear(); }

 private:
  std::string name_;
};

void CipherFile(const std::string& source, const std::string& destination,
                const CipherKeys& keys, bool encipher) {
  CheckCipherKeys(keys);
  // A folder opens like a file but reads as nothing; refuse it up front.
  if (!FileExists(source))
    throw EFOpenError("Cannot open file \"" + source + "\". No such file.");
  TFileStream in(source, fmOpenRead | fmShareDenyWrite);
  const int64_t expected = in.Size();

  // The temporary file goes into the destination's folder, so the rename stays within one file
  // system. A bare file name means the current folder.
  const std::string dir = ExtractFileDir(destination);
  const std::string folder = dir.empty() ? std::string(".") : dir;
  std::string temp;
  try {
    temp = CreateTempFileName(".quarno-cipher-", folder);
  } catch (const EInOutError& e) {
    throw EFCreateError("Cannot create file \"" + destination + "\". " + e.Message());
  }
  // Declared before the output stream, so on an exception the stream is closed first and the file
  // deleted after.
  TempFileGuard guard(temp);
  {
    // The inner block closes the output before its permissions are set and it is renamed.
    TFileStream out(temp, fmCreate);
    TRunningKeyCipher cipher(keys);
    std::vector<uint8_t> chunk(kChunkSize);
    int64_t total = 0;
    for (;;) {
      int64_t n = in.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
      if (n <= 0) break;
      if (encipher)
        cipher.Encipher(chunk.data(), static_cast<size_t>(n));
      else
        cipher.Decipher(chunk.data(), static_cast<size_t>(n));
      out.WriteBuffer(chunk.data(), n);
      total += n;
    }
    // A failed read looks like the end of the file; the size tells them apart.
    if (total != expected)
      throw EReadError("Cannot read file \"" + source + "\" to its end.");
  }
  // The new file keeps the source's permission bits (the temp name is private).
  std::error_code ignored;
  // Failures go into the error code and are passed over: the result is kept even if the
  // permissions cannot be copied.
  std::filesystem::permissions(
      temp, std::filesystem::status(source, ignored).permissions(),
      std::filesystem::perm_options::replace, ignored);
  // Until this step the destination is untouched, which is why it may be the source itself.
  if (std::rename(temp.c_str(), destination.c_str()) != 0)
    throw EFCreateError("Cannot create file \"" + destination + "\".");
  // Reached only after a successful rename; every earlier way out leaves the guard to delete the
  // temporary file.
  guard.Release();
}

}  // namespace

void EncryptFile(const std::string& source, const std::string& destination,
                 uint16_t start_key, uint16_t multiplier, uint16_t addend) {
  CipherFile(source, destination, CipherKeys{start_key, multiplier, addend}, true);
}

void DecryptFile(const std::string& source, const std::string& destination,
                 uint16_t start_key, uint16_t multiplier, uint16_t addend) {
  CipherFile(source, destination, CipherKeys{start_key, multiplier, addend}, false);
}

}  // namespace quarno
