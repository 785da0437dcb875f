// Builds ACE archives for the tests from the format's header layout, with
// stored members: a main header, then per member a file header followed by
// the member's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/libs/unace/ace_header_reader.hpp"
#include "tests/support/archive_bytes.hpp"

namespace quarno::ace_test {

struct AceMember {
  AceMember() = default;
  AceMember(std::string stored_name, std::string content, std::uint16_t header_flags = 0,
            int storage_method = kAceMethodStored)
      : name(std::move(stored_name)),
        data(std::move(content)),
        flags(header_flags),
        method(storage_method) {}

  std::string name;  // as stored, '\' separated
  std::string data;
  std::uint16_t flags = 0;  // kAceFlagAddSize is always added
  int method = kAceMethodStored;
  std::uint32_t dos_time = (46u << 25) | (12u << 21) | (12u << 16) | (8u << 11) | (30u << 5);
  std::uint32_t attributes = 0x20;
  std::optional<std::uint32_t> crc;  // default: the data's
};

using testing::AppendLe;

inline std::string Header(const std::string& body) {
  std::string out;
  AppendLe(out, AceCrc32(0xFFFFFFFFu, body.data(), body.size()) & 0xFFFF, 2);
  AppendLe(out, body.size(), 2);
  return out + body;
}

inline std::string MainHeader(int version = 10, std::uint16_t flags = 0) {
  std::string body;
  AppendLe(body, kAceHeaderMain, 1);
  AppendLe(body, flags, 2);
  body += "**ACE**";
  AppendLe(body, version, 1);  // to extract
  AppendLe(body, version, 1);  // made by
  AppendLe(body, 2, 1);        // host
  AppendLe(body, 0, 1);        // volume
  AppendLe(body, 0, 4);        // creation time
  AppendLe(body, 0, 8);        // reserved
  AppendLe(body, 0, 1);        // no authenticity text
  return Header(body);
}

inline std::string FileHeader(const AceMember& m) {
  std::string body;
  AppendLe(body, kAceHeaderFile32, 1);
  AppendLe(body, m.flags | kAceFlagAddSize, 2);
  AppendLe(body, m.data.size(), 4);
  AppendLe(body, m.data.size(), 4);
  AppendLe(body, m.dos_time, 4);
  AppendLe(body, m.attributes, 4);
  AppendLe(body, m.crc ? *m.crc : AceCrc32(0xFFFFFFFFu, m.data.data(), m.data.size()), 4);
  AppendLe(body, m.method, 1);
  AppendLe(body, 0, 1);  // quality
  AppendLe(body, 0, 2);  // parameter
  AppendLe(body, 0, 2);  // reserved
  AppendLe(body, m.name.size(), 2);
  body += m.name;
  AppendLe(body, 0, 4);  // the fields that close a file header
  return Header(body) + m.data;
}

inline std::string Archive(const std::vector<AceMember>& members, int version = 10,
                           std::uint16_t main_flags = 0) {
  std::string out = MainHeader(version, main_flags);
  for (const AceMember& m : members) out += FileHeader(m);
  return out;
}

}  // namespace quarno::ace_test
