/*
 * Converts between table characters and six-bit values, and packs three bytes into four
 * characters. SetCodingTable stores the table as a string for EncodeGroups and as a reverse array
 * for Find and Lookup. It has to run before coding in either direction.
 */
#include "formats/coders/enc_ascii_coder.hpp"

#include "platform/base/strings.hpp"

namespace quarno {

void TEncASCIICoder::SetCodingTable(std::string_view table) {
  // Filled locally and stored only after the check, so a rejected table leaves the previous one in
  // force.
  std::array<int8_t, 256> values;
  values.fill(-1);
  bool ok = table.size() == kTableSize;
  for (size_t i = 0; ok && i < table.size(); ++i) {
    auto& slot = values[static_cast<uint8_t>(table[i])];
    if (slot >= 0) ok = false;
    slot = static_cast<int8_t>(i);
  }
  if (!ok) throw EIdException("The coding table must hold 64 different characters.");
  table_ = std::string(table);
  values_ = values;
}

void TEncASCIICoder::AddAlias(char c, int value) {
  auto& slot = values_[static_cast<uint8_t>(c)];
  // A character already in the table keeps its value; a later SetCodingTable drops the aliases.
  if (slot < 0) slot = static_cast<int8_t>(value);
}

int TEncASCIICoder::Lookup(char c) const {
  int value = Find(c);
  if (value >= 0) return value;
  uint8_t code = static_cast<uint8_t>(c);
  std::string shown = code > ' ' && code < 0x7F ? std::string("\"") + c + "\" " : std::string();
  std::string where = line_number_ > 0 ? " in line " + IntToStr(line_number_) : std::string();
  throw EIdTableNotFound("Character " + shown + "(code " + IntToStr(code) +
                         ") is not in the coding table" + where + ".");
}

void TEnc3To4Coder::EncodeGroups(std::string_view bytes, std::string& out) const {
  const std::string& t = CodingTable();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint8_t a = static_cast<uint8_t>(bytes[i]);
    uint8_t b = static_cast<uint8_t>(bytes[i + 1]);
    uint8_t c = static_cast<uint8_t>(bytes[i + 2]);
    // The bytes 77, 97, 110 ("Man") give positions 19, 22, 5 and 46, which is "TWFu" in the Base64
    // table.
    out += t[a >> 2];
    out += t[((a << 4) & 63) | (b >> 4)];
    out += t[((b << 2) | (c >> 6)) & 63];
    out += t[c & 63];
  }
  size_t left = bytes.size() - i;
  if (left == 0) return;
  uint8_t a = static_cast<uint8_t>(bytes[i]);
  uint8_t b = left > 1 ? static_cast<uint8_t>(bytes[i + 1]) : 0;
  out += t[a >> 2];
  out += t[((a << 4) & 63) | (b >> 4)];
  out += t[(b << 2) & 63];
  // With one byte left, the third character is position 0 too; the Base64 encoder overwrites these
  // fillers with "=".
  out += t[0];
}

}  // namespace quarno
