// The real program over every archive kind it reads, as a user in a terminal runs it:
// for each kind a good archive, one with a damaged member, one that stores an empty
// folder, one with a member whose name leaves the target, and a truncated one. Each
// row gives the exit status of the job (0 all whole, 1 a member failed, 2 the kind
// cannot do the job) and words its messages must hold. The archives are made by the peers on this machine; RAR and ACE,
// which nothing here writes, come from fixtures/make_rar_ace.py. Extraction is also
// held against the engine's own listing of the same archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using testing::Crc32;
using testing::DesktopSandbox;

const std::string kAlpha = "alpha: the first member\n";
std::string Bravo() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "bravo: the member the test damages. ";
  return text + "\n";
}

enum class Variant { kGood, kDamaged, kFolder, kDamagedFolder, kUnsafe, kTruncated };

const char* VariantName(Variant v) {
  switch (v) {
    case Variant::kGood: return "good";
    case Variant::kDamaged: return "damaged";
    case Variant::kFolder: return "folder";
    case Variant::kDamagedFolder: return "damaged-with-folder";
    case Variant::kUnsafe: return "unsafe";
    case Variant::kTruncated: return "truncated";
  }
  return "";
}

// How a good archive of the kind is damaged inside its second member.
enum class Damage {
  kContent,     // a byte of the stored member's data: its check value fails
  kHeaderName,  // a byte of the member's name in its header: the header's sum fails
  kMiddle,      // a byte in the middle of a compressed stream
};

// Makes an archive from members (names relative to `folder`); false when the peer
// could not.
using Maker = std::function<bool(const std::string& folder, const std::string& archive,
                                 const std::vector<std::string>& members)>;

struct Kind {
  std::string name;
  std::string ext;
  Maker make;           // empty: from the committed fixtures
  Damage damage = Damage::kContent;
  bool stores_folders = true;
  // The peer refuses names with "..": the unsafe member is stored as "up/e.txt" and
  // its name turned into "../e.txt" in the archive's bytes afterwards.
  bool patch_unsafe = false;
  // The ARJ header carries a CRC of itself, made again after the name is turned.
  bool header_crc32 = false;
};

Maker Peer(const std::string& program, std::vector<std::string> before,
           std::vector<std::string> after = {}) {
  return [=](const std::string& folder, const std::string& archive,
             const std::vector<std::string>& members) {
    if (FindProgram(program).empty()) return false;
    std::vector<std::string> arguments = before;
    arguments.push_back(archive);
    arguments.insert(arguments.end(), after.begin(), after.end());
    arguments.insert(arguments.end(), members.begin(), members.end());
    return testing::Run(folder, program, arguments);
  };
}

std::vector<Kind> Kinds() {
  return {
      {"zip", ".zip", Peer("zip", {"-q", "-0"}), Damage::kContent},
      {"lha", ".lzh", Peer("lha", {"aqz"}), Damage::kContent},
      {"arj", ".arj", Peer("arj", {"a", "-y", "-m0"}), Damage::kContent, false, true, true},
      {"tar", ".tar", Peer("tar", {"-cPf"}), Damage::kHeaderName},
      {"tgz", ".tgz", Peer("tar", {"-czPf"}), Damage::kMiddle},
      {"tbz", ".tar.bz2", Peer("bsdtar", {"-cjPf"}), Damage::kMiddle},
      {"cab", ".cab", Peer("gcab", {"-c"}), Damage::kContent, false, true},
      {"rar", ".rar", {}, Damage::kContent},
      {"ace", ".ace", {}, Damage::kContent},
  };
}

std::string FixturePath(const std::string& kind_ext, const std::string& variant) {
  return std::string(QUARNO_SOURCE_DIR) + "/tests/engine/adapters/fixtures/kinds_" + variant +
         kind_ext;
}

// Turns every "up/e.txt" (or "up\e.txt") in the bytes into "../e.txt"; with
// header_crc32 the ARJ header holding it gets its CRC again.
std::string TurnUnsafe(std::string bytes, bool header_crc32) {
  for (const std::string& from : {std::string("up/e.txt"), std::string("up\\e.txt")}) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
      bytes.replace(at, 2, "..");
      if (!header_crc32) continue;
      // The basic header: 0x60 0xEA, its size (2 bytes), the header, its CRC-32.
      for (size_t h = bytes.rfind("\x60\xEA", at); h != std::string::npos;
           h = h == 0 ? std::string::npos : bytes.rfind("\x60\xEA", h - 1)) {
        const size_t size = static_cast<unsigned char>(bytes[h + 2]) |
                            static_cast<unsigned char>(bytes[h + 3]) << 8;
        if (h + 4 + size + 4 > bytes.size() || at >= h + 4 + size) continue;
        const std::uint32_t crc = Crc32(bytes.substr(h + 4, size));
        for (int i = 0; i < 4; ++i) bytes[h + 4 + size + i] = static_cast<char>(crc >> (8 * i));
        break;
      }
    }
  }
  return bytes;
}

std::string Damaged(std::string bytes, Damage damage) {
  size_t at = std::string::npos;
  switch (damage) {
    case Damage::kContent: at = bytes.find("bravo: the member") + 10; break;
    case Damage::kHeaderName: at = bytes.find("sub/b.txt") + 4; break;
    case Damage::kMiddle: at = bytes.size() / 2; break;
  }
  if (at < bytes.size()) bytes[at] ^= 0x20;
  return bytes;
}

// Every regular file below a folder, by its path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& [name, content] : testing::ReadTree(folder)) names.insert(name);
  return names;
}

struct Row {
  std::string kind;
  Variant variant;
  char job;  // 't' or 'e'
  int status;
  std::vector<std::string> words;  // each must appear in the job's messages
};

// The table. Damaged and truncated rows fail; the member that failed is named where
// the back-end can tell which one it was, the archive otherwise.
std::vector<Row> Rows() {
  using V = Variant;
  std::vector<Row> rows;
  for (const Kind& kind : Kinds()) {
    const std::string& k = kind.name;
    rows.push_back({k, V::kGood, 't', 0, {}});
    rows.push_back({k, V::kGood, 'e', 0, {}});
    if (kind.stores_folders) {
      rows.push_back({k, V::kFolder, 't', 0, {}});
      rows.push_back({k, V::kFolder, 'e', 0, {}});
      // A folder entry beside the damaged member changes nothing.
      rows.push_back({k, V::kDamagedFolder, 't', 1, {}});
    }
    rows.push_back({k, V::kUnsafe, 'e', 1, {"e.txt"}});
    rows.push_back({k, V::kTruncated, 't', 1, {}});
    rows.push_back({k, V::kTruncated, 'e', 1, {}});
  }
  // Testing or extracting a damaged member names it, or the archive where the
  // back-end cannot tell the member.
  const std::vector<std::pair<std::string, std::string>> damaged_words = {
      {"zip", "b.txt"}, {"lha", "b.txt"}, {"arj", "b.txt"}, {"tar", "kinds.tar"},
      {"tgz", "kinds.tgz"}, {"tbz", "kinds.tar.bz2"}, {"cab", "kinds.cab"}, {"rar", "b.txt"},
      {"ace", "b.txt"}};
  for (const auto& [k, word] : damaged_words) {
    rows.push_back({k, V::kDamaged, 't', 1, {word}});
    rows.push_back({k, V::kDamaged, 'e', 1, {word}});
  }
  return rows;
}

class EveryKind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(program_)) GTEST_SKIP() << "quarno is not built";
    const std::string config = "Software\\Quarno\\Config";
    RegWriteString(HKEY_CURRENT_USER, config, "True", "ExtractUsePath_Checked");
    src_ = sandbox_.Work() + "src/";
    ForceDirectories(src_ + "sub");
    ForceDirectories(src_ + "empty");
    ForceDirectories(src_ + "up");
    testing::WriteFile(src_ + "a.txt", kAlpha);
    testing::WriteFile(src_ + "sub/b.txt", Bravo());
    testing::WriteFile(src_ + "up/e.txt", "escaped\n");
    testing::WriteFile(sandbox_.Work() + "e.txt", "escaped\n");
  }

  ProcessResult Run(const std::vector<std::string>& arguments) {
    ForceDirectories(sandbox_.Root() + "tmp");
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "-u", "QT_QPA_PLATFORM", "TMPDIR=" + sandbox_.Root() + "tmp",
                                        program_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    return RunProcess("/usr/bin/env", command, options);
  }

  // The archive of a kind and variant, in a folder of its own; empty when the peer
  // that makes it is not here.
  std::string Make(const Kind& kind, Variant variant) {
    const std::string folder = sandbox_.Work() + kind.name + "-" + VariantName(variant) + "/";
    ForceDirectories(folder);
    const std::string archive = folder + "kinds" + kind.ext;
    const bool folders = variant == Variant::kFolder || variant == Variant::kDamagedFolder;
    std::string bytes;
    if (!kind.make) {
      const std::string fixture =
          FixturePath(kind.ext, folders                       ? "folder"
                                : variant == Variant::kUnsafe ? "unsafe"
                                                              : "good");
      bytes = testing::ReadFile(fixture);
    } else {
      std::vector<std::string> members = {"a.txt", "sub/b.txt"};
      if (folders) members.push_back("empty");
      if (variant == Variant::kUnsafe) {
        members = {"a.txt", kind.patch_unsafe ? "up/e.txt" : "../e.txt"};
      }
      const std::string made = sandbox_.Work() + "made" + kind.ext;
      DeleteFile(made);
      if (!kind.make(src_, made, members)) return {};
      bytes = testing::ReadFile(made);
      if (variant == Variant::kUnsafe && kind.patch_unsafe) {
        bytes = TurnUnsafe(bytes, kind.header_crc32);
      }
    }
    if (variant == Variant::kDamaged || variant == Variant::kDamagedFolder) {
      bytes = Damaged(bytes, kind.damage);
    }
    if (variant == Variant::kTruncated) {
      // Cut inside the second member's data where it can be found, else halfway.
      const size_t data = bytes.find("bravo: the member");
      bytes.resize(kind.damage == Damage::kMiddle || data == std::string::npos ? bytes.size() / 2
                                                                               : data + 50);
    }
    testing::WriteFile(archive, bytes);
    return archive;
  }

  const std::string program_ = std::string(QUARNO_BIN_DIR) + "/quarno";
  DesktopSandbox sandbox_;
  std::string src_;
};

TEST_F(EveryKind, JobsTellTheTruth) {
  std::map<std::string, Kind> kinds;
  for (const Kind& kind : Kinds()) kinds[kind.name] = kind;
  for (const Row& row : Rows()) {
    const std::string label = row.kind + "/" + VariantName(row.variant) + "/" + row.job;
    const Kind& kind = kinds.at(row.kind);
    const std::string archive = Make(kind, row.variant);
    if (archive.empty()) {
      std::cout << "[ no peer ] " << label << "\n";
      continue;
    }
    const std::string out = ExtractFilePath(archive) + "out/";
    const ProcessResult result =
        row.job == 't' ? Run({"/t", archive}) : Run({"/e", out, archive});
    const std::string said = result.standard_output + result.standard_error;
    EXPECT_EQ(result.exit_code, row.status) << label << "\n" << said;
    for (const std::string& word : row.words) {
      EXPECT_THAT(said, ::testing::HasSubstr(word)) << label;
    }
    if (row.status == 0) {
      EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("rror"))) << label;
    }
    if (row.job != 'e') continue;
    // Nothing ever lands beside the target, and a failed job writes no member it
    // could not write whole.
    EXPECT_FALSE(FileExists(ExtractFilePath(archive) + "e.txt")) << label;
    EXPECT_FALSE(FileExists(sandbox_.Work() + kind.name + "-e.txt")) << label;
    const std::set<std::string> files = FilesBelow(out);
    if (row.variant == Variant::kUnsafe) {
      EXPECT_EQ(files, (std::set<std::string>{"a.txt"})) << label;
    }
    const bool broken = row.variant == Variant::kDamaged || row.variant == Variant::kTruncated;
    if (broken && files.count("sub/b.txt")) {
      EXPECT_EQ(testing::ReadFile(out + "sub/b.txt"), Bravo()) << label << ": damaged data kept";
    }
    if (row.variant == Variant::kFolder) {
      EXPECT_TRUE(DirectoryExists(out + "empty")) << label << ": stored folder not made";
    }
  }
}

// What extraction writes is what listing shows, member for member, for every kind.
TEST_F(EveryKind, ExtractWritesWhatListingShows) {
  for (const Kind& kind : Kinds()) {
    for (Variant variant : {Variant::kGood, Variant::kFolder}) {
      if (variant == Variant::kFolder && !kind.stores_folders) continue;
      const std::string archive = Make(kind, variant);
      if (archive.empty()) continue;
      const std::string label = kind.name + "/" + VariantName(variant);
      testing::EngineUnderTest t;
      t.Open(archive);
      std::set<std::string> listed;
      for (std::string name : t.Names()) {
        std::replace(name.begin(), name.end(), '\\', '/');
        listed.insert(name);
      }
      const std::string out = ExtractFilePath(archive) + "listed/";
      const ProcessResult result = Run({"/e", out, archive});
      EXPECT_EQ(result.exit_code, 0) << label << "\n" << result.standard_output;
      // A listed folder is there as a folder.
      std::set<std::string> written = FilesBelow(out);
      for (const std::string& name : listed) {
        if (DirectoryExists(out + name)) written.insert(name);
      }
      EXPECT_EQ(written, listed) << label;
      listed.erase("empty");  // listed by the kinds that show folders as members
      EXPECT_EQ(listed, (std::set<std::string>{"a.txt", "sub/b.txt"})) << label;
    }
  }
}

}  // namespace
}  // namespace quarno
