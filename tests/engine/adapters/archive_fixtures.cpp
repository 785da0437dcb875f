#include "tests/engine/adapters/archive_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "tests/support/archive_bytes.hpp"


namespace quarno::testing {

namespace {

void ReadTreeInto(const std::string& folder, const std::string& prefix,
                  std::map<std::string, std::string>& files) {
  TSearchRec rec;
  int status = FindFirst(IncludeTrailingPathDelimiter(folder) + "*", faAnyFile, rec);
  while (status == 0) {
    const std::string path = IncludeTrailingPathDelimiter(folder) + rec.Name;
    if ((rec.Attr & faDirectory) != 0) {
      if (rec.Name != "." && rec.Name != "..") ReadTreeInto(path, prefix + rec.Name + "/", files);
    } else {
      files[prefix + rec.Name] = ReadFile(path);
    }
    status = FindNext(rec);
  }
  FindClose(rec);
}

}  // namespace

std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> files;
  ReadTreeInto(folder, "", files);
  return files;
}

void WriteTree(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) WriteFile(JoinPath(folder, name), content);
}

std::map<std::string, std::string> SampleTree() {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  std::string large;
  for (int i = 0; i < 20000; ++i) large += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return {{"readme.txt", "hello, archive\n"},
          {"empty.dat", ""},
          {"sub/binary.bin", binary},
          {"sub/deeper/large.txt", large}};
}

::testing::AssertionResult SameTree(const std::map<std::string, std::string>& actual,
                                    const std::map<std::string, std::string>& expected) {
  for (const auto& [name, content] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) return ::testing::AssertionFailure() << name << " is missing";
    if (it->second != content) return ::testing::AssertionFailure() << name << " differs";
  }
  for (const auto& [name, content] : actual) {
    if (expected.count(name) == 0) return ::testing::AssertionFailure() << name << " is extra";
  }
  return ::testing::AssertionSuccess();
}

bool HaveProgram(const std::string& program) { return !FindProgram(program).empty(); }

bool Run(const std::string& folder, const std::string& program,
         const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.working_folder = folder;
  options.output = OutputMode::kCaptureMerged;
  const ProcessResult result = RunProcess(program, arguments, options);
  if (!result.Succeeded()) {
    ADD_FAILURE() << program << " failed (" << result.exit_code << "): " << result.standard_output;
  }
  return result.Succeeded();
}

namespace {

void PutOctal(char* field, size_t width, std::uint64_t value) {
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                static_cast<unsigned long long>(value));
}

// A RAR block: the CRC over everything after it, low 16 bits.
std::string RarBlock(const std::string& body_after_crc) {
  std::string block;
  AppendLe16(block, Crc32(body_after_crc) & 0xFFFF);
  return block + body_after_crc;
}

}  // namespace

std::string BuildTar(const std::vector<TarEntry>& entries) {
  std::string out;
  for (const TarEntry& entry : entries) {
    char header[512];
    std::memset(header, 0, sizeof header);
    std::strncpy(header, entry.name.c_str(), 100);
    PutOctal(header + 100, 8, entry.type == '5' ? 0755 : 0644);
    PutOctal(header + 108, 8, 0);
    PutOctal(header + 116, 8, 0);
    PutOctal(header + 124, 12, entry.type == '0' ? entry.content.size() : 0);
    PutOctal(header + 136, 12, 1700000000);
    std::memset(header + 148, ' ', 8);
    header[156] = entry.type;
    std::strncpy(header + 157, entry.link.c_str(), 100);
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    out.append(header, 512);
    if (entry.type == '0') {
      out += entry.content;
      out.append((512 - entry.content.size() % 512) % 512, '\0');
    }
  }
  out.append(1024, '\0');
  return out;
}

std::string BuildStoredRar(const std::vector<std::pair<std::string, std::string>>& members,
                           bool encrypted) {
  std::string out("Rar!\x1A\x07\x00", 7);
  std::string main;
  main += static_cast<char>(0x73);
  AppendLe16(main, 0);
  AppendLe16(main, 13);
  AppendLe16(main, 0);
  AppendLe32(main, 0);
  out += RarBlock(main);
  for (const auto& [name, content] : members) {
    std::string file;
    file += static_cast<char>(0x74);
    AppendLe16(file, 0x8000 | (encrypted ? 0x04 : 0));
    AppendLe16(file, static_cast<std::uint32_t>(32 + name.size()));
    AppendLe32(file, static_cast<std::uint32_t>(content.size()));
    AppendLe32(file, static_cast<std::uint32_t>(content.size()));
    file += static_cast<char>(0);  // MS-DOS host
    AppendLe32(file, Crc32(content));
    AppendLe32(file, 0x5A215800);       // 2025-01-01 11:00
    file += static_cast<char>(20);
    file += static_cast<char>(0x30);  // stored
    AppendLe16(file, static_cast<std::uint32_t>(name.size()));
    AppendLe32(file, 0x20);
    file += name;
    out += RarBlock(file) + content;
  }
  std::string end;
  end += static_cast<char>(0x7B);
  AppendLe16(end, 0x4000);
  AppendLe16(end, 7);
  out += RarBlock(end);
  return out;
}

namespace {

void PutVint(std::string& out, std::uint64_t v) {
  do {
    unsigned char byte = v & 0x7F;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (v != 0);
}

// A RAR 5 block: CRC-32 over the header's size and the header.
std::string Rar5Block(const std::string& header) {
  std::string sized;
  PutVint(sized, header.size());
  sized += header;
  std::string block;
  AppendLe32(block, Crc32(sized));
  return block + sized;
}

}  // namespace

std::string BuildStoredRar5(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out("Rar!\x1A\x07\x01\x00", 8);
  std::string main;
  PutVint(main, 1);  // main archive header
  PutVint(main, 0);  // header flags
  PutVint(main, 0);  // archive flags
  out += Rar5Block(main);
  for (const auto& [name, content] : members) {
    std::string file;
    PutVint(file, 2);     // file header
    PutVint(file, 0x02);  // a data area follows
    PutVint(file, content.size());
    PutVint(file, 0x06);  // modification time and CRC-32 present
    PutVint(file, content.size());
    PutVint(file, 0x1A4);  // attributes (rw-r--r--)
    AppendLe32(file, 1700000000);
    AppendLe32(file, Crc32(content));
    PutVint(file, 0);  // version 0, stored
    PutVint(file, 1);  // Unix host
    PutVint(file, name.size());
    file += name;
    out += Rar5Block(file) + content;
  }
  std::string end;
  PutVint(end, 5);
  PutVint(end, 0);
  PutVint(end, 0);
  out += Rar5Block(end);
  return out;
}

EngineUnderTest::EngineUnderTest() {
  engine.OnCMessage = [this](TObject*, int code, const std::string& text) {
    messages.emplace_back(code, text);
  };
}

bool EngineUnderTest::Said(const std::string& text) const {
  for (const auto& message : messages) {
    if (message.second.find(text) != std::string::npos) return true;
  }
  return false;
}

bool EngineUnderTest::SaidNothingBut(const std::string& status) const {
  for (const auto& message : messages) {
    if (message.second != status) return false;
  }
  return true;
}

void EngineUnderTest::Open(const std::string& archive) {
  engine.SetArchiveName(archive);
  engine.List(0, 0);
}

std::vector<std::string> EngineUnderTest::Names() const {
  std::vector<std::string> names;
  for (int i = 0; i < engine.ContentCount; ++i) names.push_back(engine.Contents[i].FullName());
  return names;
}

}  // namespace quarno::testing
