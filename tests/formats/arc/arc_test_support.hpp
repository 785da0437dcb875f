// Builds ARC archives in memory for the tests: headers from the format's
// layout and small encoders for the methods the `arc` program does not write
// (run-length, the old fixed-width crunch with either hash).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/arc/arc_crc16.hpp"
#include "platform/base/files.hpp"
#include "platform/base/streams.hpp"
#include "tests/support/archive_bytes.hpp"


namespace quarno::arc_test {

inline uint16_t Crc(const std::string& data) {
  return ArcCrc16(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

struct Member {
  std::string name;
  int method = 2;
  std::string packed;
  std::string original;  // for the unpacked size and the CRC
  int crc = -1;          // -1: the CRC of `original`
};

using testing::AppendLe16;
using testing::AppendLe32;

// One member: marker, method, 13-byte name, sizes, date, time, CRC; method 1
// has no unpacked size.
inline std::string MemberBytes(const Member& m) {
  std::string out;
  out += '\x1A';
  out += static_cast<char>(m.method);
  std::string name = m.name.substr(0, 12);
  name.resize(13, '\0');
  out += name;
  AppendLe32(out, static_cast<uint32_t>(m.packed.size()));
  AppendLe16(out, (46 << 9) | (12 << 5) | 12);  // 2026-12-12
  AppendLe16(out, (8 << 11) | (30 << 5));       // 08:30:00
  AppendLe16(out, m.crc >= 0 ? static_cast<uint32_t>(m.crc) : Crc(m.original));
  if (m.method != 1) AppendLe32(out, static_cast<uint32_t>(m.original.size()));
  out += m.packed;
  return out;
}

inline std::string Archive(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) out += MemberBytes(m);
  out += "\x1A";
  out += '\0';
  return out;
}

// The run-length form: runs of 3 or more (up to 255) become byte 0x90 n, and
// 0x90 itself is 0x90 0.
inline std::string RunLengthEncode(const std::string& data) {
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    const char c = data[i];
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == c && run < 255) ++run;
    if (c == '\x90') {
      out += "\x90";
      out += '\0';
      run = 1;
    } else if (run >= 3) {
      out += c;
      out += '\x90';
      out += static_cast<char>(run);
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

enum class CrunchHash { kMidSquare, kMultiplicative };

// The fixed 12-bit crunch: a string's code is its slot in a 4096-entry table;
// a taken slot is followed along its chain and the search for a free one
// starts 101 past the chain's end.
class OldCrunchEncoder {
 public:
  explicit OldCrunchEncoder(CrunchHash hash) : hash_(hash) {
    for (int c = 0; c < 256; ++c) single_[c] = Add(kNone, static_cast<uint8_t>(c));
  }

  bool Used(int slot) const { return used_[slot]; }

  std::string Encode(const std::string& data) {
    std::vector<int> codes;
    if (!data.empty()) {
      int w = single_[static_cast<uint8_t>(data[0])];
      for (size_t i = 1; i < data.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(data[i]);
        auto found = strings_.find({w, c});
        if (found != strings_.end()) {
          w = found->second;
          continue;
        }
        codes.push_back(w);
        if (free_ > 0) {
          Add(w, c);
          --free_;
        }
        w = single_[c];
      }
      codes.push_back(w);
    }
    std::string out;
    for (size_t i = 0; i < codes.size(); i += 2) {
      const int a = codes[i];
      out += static_cast<char>(a >> 4);
      if (i + 1 < codes.size()) {
        const int b = codes[i + 1];
        out += static_cast<char>(((a & 0xF) << 4) | (b >> 8));
        out += static_cast<char>(b & 0xFF);
      } else {
        out += static_cast<char>((a & 0xF) << 4);
      }
    }
    return out;
  }

 private:
  static constexpr int kNone = 0xFFFF;

  int Hash(int pred, uint8_t c) const {
    const uint32_t sum = static_cast<uint32_t>(pred + c) & 0xFFFF;
    if (hash_ == CrunchHash::kMultiplicative) return static_cast<int>((sum * 15073u) % 4096);
    const uint32_t key = sum | 0x800;
    return static_cast<int>((key * key / 64) % 4096);
  }

  int Add(int pred, uint8_t c) {
    int slot = Hash(pred, c);
    if (used_[slot]) {
      int end = slot;
      while (next_[end] != 0) end = next_[end];
      slot = (end + 101) % 4096;
      while (used_[slot]) slot = (slot + 1) % 4096;
      next_[end] = slot;
    }
    used_[slot] = true;
    strings_[{pred, c}] = slot;
    return slot;
  }

  CrunchHash hash_;
  bool used_[4096] = {};
  int next_[4096] = {};
  int single_[256] = {};
  std::map<std::pair<int, int>, int> strings_;
  int free_ = 4096 - 256;
};

inline std::string Crunch(const std::string& data, CrunchHash hash) {
  return OldCrunchEncoder(hash).Encode(data);
}

}  // namespace quarno::arc_test
