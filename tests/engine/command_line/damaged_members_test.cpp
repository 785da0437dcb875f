// Archives with one damaged stretch through the program's jobs: what the damage
// did not touch is extracted whole, every member the damage cost is named once
// with why, and the job exits 1. The archives are made by the peers and damaged
// here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

using DamagedMembers = testing::ProgramTest;

std::uint32_t Le16At(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t Le32At(const std::string& bytes, size_t at) {
  return Le16At(bytes, at) | (Le16At(bytes, at + 2) << 16);
}

// How many times `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
  size_t told = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++told;
  return told;
}

// One folder of a cabinet of one folder (as gcab writes them): its compression,
// its data blocks' count and bytes, and its file entries.
struct CabinetFolder {
  std::uint16_t blocks = 0;
  std::uint16_t compression = 0;
  std::string file_entries;  // each entry's folder index still 0
  std::uint16_t file_count = 0;
  std::string data;
};

CabinetFolder FolderOf(const std::string& cabinet) {
  CabinetFolder folder;
  const std::uint32_t files_at = Le32At(cabinet, 16);
  folder.file_count = static_cast<std::uint16_t>(Le16At(cabinet, 28));
  const std::uint32_t data_at = Le32At(cabinet, 36);
  folder.blocks = static_cast<std::uint16_t>(Le16At(cabinet, 40));
  folder.compression = static_cast<std::uint16_t>(Le16At(cabinet, 42));
  folder.file_entries = cabinet.substr(files_at, data_at - files_at);
  folder.data = cabinet.substr(data_at);
  return folder;
}

// A cabinet of the folders of several one-folder cabinets, in order: the data
// blocks (whose checksums cover their own bytes alone) are taken as they are.
std::string JoinCabinets(const std::vector<std::string>& cabinets) {
  std::vector<CabinetFolder> folders;
  for (const std::string& cabinet : cabinets) folders.push_back(FolderOf(cabinet));
  std::string entries;
  std::uint16_t files = 0;
  for (size_t f = 0; f < folders.size(); ++f) {
    std::string these = folders[f].file_entries;
    for (size_t at = 0, n = 0; n < folders[f].file_count; ++n) {
      testing::PutLe16(these, at + 8, static_cast<std::uint16_t>(f));
      at = these.find('\0', at + 16) + 1;
    }
    entries += these;
    files = static_cast<std::uint16_t>(files + folders[f].file_count);
  }
  const std::uint32_t files_at = 36 + 8 * static_cast<std::uint32_t>(folders.size());
  std::uint32_t data_at = files_at + static_cast<std::uint32_t>(entries.size());
  std::string out = "MSCF";
  testing::AppendLe32(out, 0);
  testing::AppendLe32(out, 0);  // the size, set below
  testing::AppendLe32(out, 0);
  testing::AppendLe32(out, files_at);
  testing::AppendLe32(out, 0);
  out += '\x03';
  out += '\x01';
  testing::AppendLe16(out, static_cast<std::uint16_t>(folders.size()));
  testing::AppendLe16(out, files);
  testing::AppendLe16(out, 0);  // flags
  testing::AppendLe16(out, 0);  // set id
  testing::AppendLe16(out, 0);  // cabinet number
  for (const CabinetFolder& folder : folders) {
    testing::AppendLe32(out, data_at);
    testing::AppendLe16(out, folder.blocks);
    testing::AppendLe16(out, folder.compression);
    data_at += static_cast<std::uint32_t>(folder.data.size());
  }
  out += entries;
  for (const CabinetFolder& folder : folders) out += folder.data;
  testing::PutLe32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

// One damaged block in the first folder of two costs that folder's members alone:
// the second folder's are written whole, the damaged ones are named with the
// damage as the reason, by extract and test alike.
TEST_F(DamagedMembers, ACabinetLosesOnlyTheFolderWithTheDamagedBlock) {
  if (!Built("cabinet_writer.so") || !Have({"gcab"})) GTEST_SKIP() << "no cabinet library or gcab";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "one");
  ForceDirectories(work + "two");
  std::string lines;
  for (int i = 1; i <= 30000; ++i) lines += std::to_string(i) + "\n";
  const std::map<std::string, std::string> first = {{"a.bin", testing::NoiseBytes(200000, 1)},
                                                    {"b.txt", lines}};
  const std::map<std::string, std::string> second = {{"c.txt", lines + lines},
                                                     {"d.txt", "hello\n"}};
  for (const auto& [name, bytes] : first) WriteFile(work + "one/" + name, bytes);
  for (const auto& [name, bytes] : second) WriteFile(work + "two/" + name, bytes);
  ASSERT_TRUE(Peer("gcab", {"-c", "-z", work + "one.cab", "a.bin", "b.txt"}, work + "one"));
  ASSERT_TRUE(Peer("gcab", {"-c", "-z", work + "two.cab", "c.txt", "d.txt"}, work + "two"));
  const std::string joined = JoinCabinets({ReadFile(work + "one.cab"), ReadFile(work + "two.cab")});
  WriteFile(work + "whole.cab", joined);
  ASSERT_EQ(Run({"/t", work + "whole.cab"}).exit_code, 0) << "the joined cabinet is not sound";

  // A byte in the middle of the first folder's data.
  std::string damaged = joined;
  const size_t first_data = Le32At(joined, 36);
  const size_t second_data = Le32At(joined, 44);
  damaged[(first_data + second_data) / 2] ^= 0x20;
  const std::string archive = work + "damaged.cab";
  WriteFile(archive, damaged);

  const std::string out = work + "out/";
  const ProcessResult extracted = Run({"/e", out, archive});
  const ProcessResult tested = Run({"/t", archive});
  EXPECT_EQ(extracted.exit_code, 1);
  EXPECT_EQ(tested.exit_code, 1);
  for (const auto& [name, bytes] : second) EXPECT_EQ(ReadFile(out + name), bytes) << name;
  EXPECT_THAT(tested.standard_output + tested.standard_error, HasSubstr("c.txt OK"));
  EXPECT_THAT(tested.standard_output + tested.standard_error, HasSubstr("d.txt OK"));
  // The member the damaged block lies in is lost, named once by each job, with
  // the damage as the reason (never the compression method).
  bool some_lost = false;
  for (const auto& [name, bytes] : first) {
    struct stat info {};
    if (::stat((out + name).c_str(), &info) == 0) {
      EXPECT_EQ(ReadFile(out + name), bytes) << name << " was written with wrong bytes";
      continue;
    }
    some_lost = true;
    EXPECT_EQ(Count(extracted.standard_error, name + " in " + archive + " was not extracted: "), 1u)
        << extracted.standard_error;
    EXPECT_EQ(Count(tested.standard_output + tested.standard_error, name + " FAIL: "), 1u)
        << tested.standard_output << tested.standard_error;
  }
  EXPECT_TRUE(some_lost);
  for (const std::string& said :
       {extracted.standard_error, tested.standard_output + tested.standard_error}) {
    EXPECT_THAT(said, HasSubstr("checksum is wrong: the data is damaged"));
    EXPECT_THAT(said, Not(HasSubstr("compression method")));
  }
}

// A zip whose directory has one damaged header (its signature, or a length that
// leads into the next header): the entries the directory still leads to are
// extracted and tested, the damaged one is named once by its local name with what
// is wrong with its header, and the job fails.
TEST_F(DamagedMembers, AZipLosesOnlyTheEntryOfADamagedDirectoryHeader) {
  if (!ZipLibrariesBuilt() || !Have({"zip"})) GTEST_SKIP() << "no zip libraries or zip";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  std::vector<std::string> names;
  std::vector<std::string> sources;
  std::vector<std::string> arguments = {"-q", "-X", work + "whole.zip"};
  for (int i = 1; i <= 5; ++i) {
    std::string lines;
    for (int n = i; n <= i * 3000; ++n) lines += std::to_string(n) + "\n";
    names.push_back("f" + std::to_string(i) + ".txt");
    sources.push_back(lines);
    WriteFile(work + "src/" + names.back(), lines);
    arguments.push_back(names.back());
  }
  ASSERT_TRUE(Peer("zip", arguments, work + "src"));
  const std::string bytes = ReadFile(work + "whole.zip");
  // The third directory header.
  size_t third = bytes.find("PK\x01\x02");
  for (int i = 0; i < 2 && third != std::string::npos; ++i) third = bytes.find("PK\x01\x02", third + 4);
  ASSERT_NE(third, std::string::npos);
  struct Row {
    std::string label;
    size_t at;
    int change;
    std::string why;
  };
  const std::vector<Row> rows = {
      {"signature", third + 1, 0x10, "its signature is wrong"},
      {"longer name", third + 28, 3, "its name, extra field or comment length is wrong"},
      {"shorter name", third + 28, -2, "its name, extra field or comment length is wrong"},
      {"comment", third + 32, 9, "its name, extra field or comment length is wrong"},
  };
  for (const Row& row : rows) {
    std::string damaged = bytes;
    damaged[row.at] = static_cast<char>(static_cast<unsigned char>(damaged[row.at]) + row.change);
    const std::string archive = work + "damaged.zip";
    WriteFile(archive, damaged);
    const std::string out = work + "out-" + row.label + "/";
    const ProcessResult extracted = Run({"/e", out, archive});
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(extracted.exit_code, 1) << row.label;
    EXPECT_EQ(tested.exit_code, 1) << row.label;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i == 2) continue;
      EXPECT_EQ(ReadFile(out + names[i]), sources[i]) << row.label << " " << names[i];
    }
    struct stat info {};
    EXPECT_NE(::stat((out + "f3.txt").c_str(), &info), 0) << row.label;
    const std::string damage = "its central directory header is damaged (" + row.why + ")";
    EXPECT_EQ(Count(extracted.standard_error, "f3.txt in " + archive + " was not extracted: " + damage), 1u)
        << row.label << "\n" << extracted.standard_error;
    EXPECT_EQ(Count(tested.standard_output + tested.standard_error,
                    "f3.txt in " + archive + " was not tested: " + damage),
              1u)
        << row.label << "\n" << tested.standard_output << tested.standard_error;
    for (const std::string& name : {"f1.txt", "f2.txt", "f4.txt", "f5.txt"}) {
      EXPECT_THAT(extracted.standard_error + tested.standard_output + tested.standard_error,
                  Not(HasSubstr(std::string(name) + " in "))) << row.label;
    }
  }

  // A directory whose third entry lies over the second is refused whole: the
  // refusal names the entry and why.
  std::string overlapping = bytes;
  const size_t second = bytes.rfind("PK\x01\x02", third - 1);
  for (int i = 0; i < 4; ++i) overlapping[third + 42 + i] = bytes[second + 42 + i];
  WriteFile(work + "overlapping.zip", overlapping);
  const ProcessResult refused = Run({"/e", work + "out-overlapping/", work + "overlapping.zip"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.standard_error,
              HasSubstr("f3.txt lies over an earlier entry: the archive is damaged or built to "
                        "exhaust the disk"));
}

// A compressed tarball with one flipped byte: the gzip check fails only at the
// stream's end, so every member written from the stream is named, once; a header
// the damage hit is told once, by the member before it, and nothing read from the
// broken stretch is taken for members (without names, or with garbage for names).
TEST_F(DamagedMembers, AFlippedByteInATarballNamesTheMembersItCouldHaveHit) {
  if (!Built("tar32.so") || !Have({"tar", "gzip"})) GTEST_SKIP() << "no tar library or peers";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  std::vector<std::string> names;
  std::vector<std::string> sources;
  for (int i = 1; i <= 6; ++i) {
    std::string lines;
    for (int n = i * 1000; n <= i * 1000 + 20000; ++n) lines += std::to_string(n) + "\n";
    names.push_back("m" + std::to_string(i) + ".txt");
    sources.push_back(lines);
    WriteFile(work + "src/" + names.back(), lines);
  }
  std::string command = "tar --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - ";
  for (const std::string& name : names) command += name + " ";
  ASSERT_TRUE(Peer("sh", {"-c", command + "| gzip -n > ../whole.tgz"}, work + "src"));
  const std::string bytes = ReadFile(work + "whole.tgz");
  bool header_hit = false;
  for (int part = 1; part < 17; ++part) {
    const size_t at = bytes.size() * part / 17;
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
    const std::string label = "byte " + std::to_string(at);
    const std::string archive = work + "bad" + std::to_string(part) + ".tgz";
    WriteFile(archive, damaged);
    const std::string out = work + "out" + std::to_string(part) + "/";
    const ProcessResult extracted = Run({"/e", out, archive});
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(extracted.exit_code, 1) << label;
    EXPECT_EQ(tested.exit_code, 1) << label;
    header_hit = header_hit || extracted.standard_error.find("(the member after ") != std::string::npos;
    for (const std::string& said : {extracted.standard_error, tested.standard_output + tested.standard_error}) {
      EXPECT_THAT(said, Not(HasSubstr("has no name"))) << label;
      EXPECT_EQ(said.find('\0'), std::string::npos) << label;
      // Each member at most once; the damage and the job's end besides.
      EXPECT_LE(Count(said, "\n"), names.size() + 4) << label << said;
    }
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_LE(Count(extracted.standard_error, names[i] + " in "), 1u) << label;
      struct stat info {};
      if (::stat((out + names[i]).c_str(), &info) == 0 && ReadFile(out + names[i]) != sources[i]) {
        EXPECT_EQ(Count(extracted.standard_error, names[i] + " in " + archive), 1u)
            << label << ": " << names[i] << " is damaged and not named\n" << extracted.standard_error;
      }
    }
  }
  EXPECT_TRUE(header_hit) << "no flipped byte damaged a header";
}

// A job refusing more members than one report of the library holds names them all,
// or names the first ones and counts the rest: none goes untold.
TEST_F(DamagedMembers, EveryRefusedMemberOfALibraryJobIsTold) {
  if (!Built("tar32.so") || !Have({"bsdtar"})) GTEST_SKIP() << "no tar library or bsdtar";
  const std::string work = sandbox_.Work();
  struct Row {
    int fifos;
    size_t name_length;
  };
  // About 40 KB of names, then about 100 KB.
  for (const Row row : {Row{200, 190}, Row{400, 240}}) {
    const std::string folder = work + "fifos" + std::to_string(row.fifos) + "/";
    ForceDirectories(folder);
    std::vector<std::string> arguments = {"-cf", work + "fifos.tar"};
    for (int i = 0; i < row.fifos; ++i) {
      std::string name = std::to_string(1000 + i) + "-";
      name += std::string(row.name_length - name.size(), 'p');
      ASSERT_EQ(::mkfifo((folder + name).c_str(), 0644), 0);
      arguments.push_back(name);
    }
    ASSERT_TRUE(Peer("bsdtar", arguments, folder));
    const ProcessResult result = Run({"/e", work + "out/", work + "fifos.tar"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string refused = "Refused: a device, fifo or socket is not extracted: ";
    size_t told = Count(result.standard_error, refused);
    std::smatch more;
    const std::regex counted("\\.\\.\\. and ([0-9]+) more members of " + work +
                             "fifos\\.tar were not taken whole \\(" + refused.substr(0, 8));
    if (std::regex_search(result.standard_error, more, counted)) told += std::stoul(more[1]);
    EXPECT_EQ(told, static_cast<size_t>(row.fifos)) << row.fifos;
    if (row.fifos == 200) {
      EXPECT_EQ(Count(result.standard_error, refused), 200u);
    }
    RunProcess("rm", {"-rf", folder, work + "fifos.tar", work + "out"});
  }
}

}  // namespace
}  // namespace quarno
