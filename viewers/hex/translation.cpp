/*
 * Maps bytes to shown characters and typed characters to stored bytes, through one lookup table
 * per direction or directly where the codes agree. Both functions are stateless.
 */
#include "viewers/hex/translation.hpp"

#include "viewers/hex/code_page_tables.hpp"

namespace quarno {

using namespace code_pages;

std::uint8_t ByteToDisplayChar(std::uint8_t b, TTranslationType translation, bool mask_white_spaces,
                               std::uint8_t mask_char) {
  std::uint8_t c = b;
  switch (translation) {
    case ttAnsi: break;
    case ttDos8: c = kOemToAnsi[b]; break;
    case ttASCII: c = b >= 128 ? mask_char : kOemToAnsi[b]; break;
    case ttMac: c = b < 128 ? b : kMacToAnsi[b - 128]; break;
    case ttEBCDIC:
      c = kEbcdicToAnsi[b];
      // A zero in the table marks a byte without a character, masked even when mask_white_spaces
      // is off.
      if (c == 0) c = mask_char;
      break;
  }
  // Runs after the translation, so it tests the translated character and not the raw byte.
  if (mask_white_spaces && c < 32) c = mask_char;
  return c;
}

std::optional<std::uint8_t> CharToStoredByte(std::uint8_t c, TTranslationType translation, bool after_alt) {
  // Bypasses the translation and its range checks, so even characters below 32 yield a byte here.
  if (after_alt) return kAnsiToOem[c];
  switch (translation) {
    case ttAnsi:
      if (c >= 32) return c;
      break;
    case ttDos8:
      if (c >= 32) return kAnsiToOem[c];
      break;
    case ttASCII:
      if (c >= 32 && c < 128) return kAnsiToOem[c];
      break;
    case ttMac:
      if (c >= 128) return kAnsiToMac[c - 128];
      if (c >= 32) return c;
      break;
    case ttEBCDIC:
      if (kAnsiToEbcdic[c] != 0) return kAnsiToEbcdic[c];
      break;
  }
  return std::nullopt;
}

}  // namespace quarno
