// Coders over a table of 64 characters, and the three-bytes-to-four-characters
// grouping that Base64, UU and XX share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/coders/enc_coder.hpp"

namespace quarno {

class TEncASCIICoder : public TEncCoder {
 public:
  static constexpr size_t kTableSize = 64;

  TEncASCIICoder() { values_.fill(-1); }

  // Raises EIdException unless table holds 64 different characters.
  virtual void SetCodingTable(std::string_view table);
  const std::string& CodingTable() const { return table_; }

  // The table position of c; raises EIdTableNotFound when c is not in it.
  int Lookup(char c) const;
  // The table position of c, or -1.
  int Find(char c) const { return values_[static_cast<uint8_t>(c)]; }

 protected:
  // Lets an extra character stand for a value (the UU blank for 0).
  void AddAlias(char c, int value);
  // The line being decoded, for error texts (0: not counted).
  int line_number_ = 0;

 private:
  std::string table_;
  std::array<int8_t, 256> values_{};
};

class TEnc3To4Coder : public TEncASCIICoder {
 protected:
  // Four table characters per three bytes; a last group of one or two bytes
  // is coded as if zeros followed (never reading past the input).
  void EncodeGroups(std::string_view bytes, std::string& out) const;
  // The three bytes of four table values (first value in the top six bits).
  static void DecodeGroup(const int values[4], uint8_t bytes[3]) {
    uint32_t group = (static_cast<uint32_t>(values[0]) << 18) |
                     (static_cast<uint32_t>(values[1]) << 12) |
                     (static_cast<uint32_t>(values[2]) << 6) | static_cast<uint32_t>(values[3]);
    bytes[0] = static_cast<uint8_t>(group >> 16);
    bytes[1] = static_cast<uint8_t>(group >> 8);
    bytes[2] = static_cast<uint8_t>(group);
  }
};

}  // namespace quarno
