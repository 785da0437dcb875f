/*
 * Writes cabinets with TCabinetWriter, reads them back with TCabinetReader, and checks contents,
 * events, errors and open handles. Reader and writer do their file access through one shared
 * TStreamCabinetFileHandler, whose OpenCount shows whether a success, an abort or a failure left a
 * handle behind. The writer's order is Open, AddFile for each source, FlushCabinet, Close; the
 * reader asks OnCopyFile about a member, and the action set there decides whether it is copied,
 * skipped, written to the event's own handle, or ends the run. The last tests cover compression
 * values, the switch to MSZIP and the file handler alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "formats/cabinet/cabinet_errors.hpp"
#include "formats/cabinet/cabinet_reader.hpp"
#include "formats/cabinet/cabinet_writer.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/formats/cabinet/cabinet_test_support.hpp"

namespace quarno {
namespace {

using cab_test::ReadFile;
using cab_test::SampleData;
using cab_test::ScratchFolder;
using cab_test::WriteFile;

// Members are destroyed in reverse order: reader and writer go before the handler they point to,
// and the scratch folder goes last, after everything that may hold a file in it. Keep this order,
// since some tests end with the writer still open.
struct Cabinets : ::testing::Test {
  ScratchFolder scratch;
  TStreamCabinetFileHandler handler;
  TCabinetWriter writer;
  TCabinetReader reader;

  Cabinets() {
    writer.FileHandler = &handler;
    reader.FileHandler = &handler;
  }

  // Writes a cabinet of (name in cabinet, content) pairs.
  void Make(const std::string& cabinet,
            const std::vector<std::pair<std::string, std::string>>& files,
            std::uint32_t compression = MakeLzxCompression(21)) {
    ForceDirectories(scratch / "src");
    writer.Open(cabinet, "Disk", 0, 900000, 60);
    int n = 0;
    for (const auto& [name, content] : files) {
      // Sources are called f0, f1 and so on, whatever the member is called. A member name such as
      // "../escaped.txt" therefore reaches the cabinet without changing where the source is
      // written.
      const std::string source = scratch / ("src/f" + std::to_string(n++));
      WriteFile(source, content);
      writer.AddFile(source, name, compression, false);
    }
    writer.FlushCabinet(true);
    writer.Close();
  }

  // Every member's name and bytes, extracted by the reader's default copy.
  std::map<std::string, std::string> ExtractAll(const std::string& cabinet) {
    std::vector<std::string> names;
    // The lambda refers to the local `names`, so it is good only until this method returns. A
    // later extraction has to set OnCopyFile anew or clear it.
    reader.OnCopyFile = [&](TCabinetReader*, const std::string& name, std::int64_t,
                            std::uint16_t, std::uint16_t, std::uint16_t, int& action,
                            CabHandle&) {
      names.push_back(name);
      ForceDirectories(ExtractFilePath(scratch / ("out/" + BackslashesToSlashes(name))));
      action = kCopyDefault;
    };
    ForceDirectories(scratch / "out");
    reader.ExtractCabinet(cabinet, scratch / "out", 0);
    std::map<std::string, std::string> result;
    // Files are read back only after the whole cabinet is done, when their handles are closed. The
    // keys use slashes, so callers can look members up by the names they passed to Make; a
    // repeated name would collapse into one entry and show up in a size check.
    for (const auto& name : names) {
      const std::string native = BackslashesToSlashes(name);
      result[native] = ReadFile(scratch / ("out/" + native));
    }
    return result;
  }
};

TEST_F(Cabinets, WhatIsWrittenReadsBackByteExact) {
  // Members past the folder threshold, in folders, and empty.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"small.txt", "hello"},
      {"a/big1.bin", SampleData(1000000, 1)},
      {"empty", ""},
      {"a/b/big2.bin", SampleData(700000, 2)}};
  Make(scratch / "t.cab", files);
  const auto extracted = ExtractAll(scratch / "t.cab");
  // Checked first, so that an extra or lost member stops the test before the lookups by name.
  ASSERT_EQ(extracted.size(), files.size());
  for (const auto& [name, content] : files) {
    ASSERT_TRUE(extracted.count(name)) << name;
    EXPECT_EQ(extracted.at(name), content) << name;
  }
  EXPECT_EQ(handler.OpenCount(), 0);
}

TEST_F(Cabinets, SourceDateAndExecuteFlagAreKept) {
  ForceDirectories(scratch / "src");
  WriteFile(scratch / "src/x.txt", "x");
  // A packed DOS date and time: year 1980 + 46, month 3, day 4 in the high word, and 10:20 with 15
  // two-second steps, so 30 seconds, in the low word. Seconds must be even to survive the round
  // trip.
  const std::int32_t age = (46 << 25) | (3 << 21) | (4 << 16) | (10 << 11) | (20 << 5) | 15;
  ASSERT_EQ(FileSetDate(scratch / "src/x.txt", age), 0);
  writer.Open(scratch / "d.cab", "Disk", 0, 900000, 60);
  writer.AddFile(scratch / "src/x.txt", "x.txt", 1, true);
  writer.FlushCabinet(true);
  writer.Close();

  std::uint16_t date = 0, time = 0, attributes = 0;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string&, std::int64_t, std::uint16_t d,
                          std::uint16_t t, std::uint16_t a, int& action, CabHandle&) {
    date = d;
    time = t;
    attributes = a;
    action = kCopyDefault;
  };
  // Extracts into the scratch root, so the new x.txt does not overwrite the source in src.
  reader.ExtractCabinet(scratch / "d.cab", scratch.Path(), 0);
  // The cast to unsigned keeps the shift from dragging in a sign bit. The high word is the date
  // and the low word the time, as the event receives them.
  EXPECT_EQ(date, static_cast<std::uint32_t>(age) >> 16);
  EXPECT_EQ(time, age & 0xFFFF);
  // 0x40 is the cabinet format's execute attribute, asked for by the last argument of AddFile.
  EXPECT_TRUE(attributes & 0x40);
  // The default copy must also put the stored date on the extracted file, not just report it to
  // the event.
  EXPECT_EQ(FileAge(scratch / "x.txt"), age);
}

TEST_F(Cabinets, SkippingEveryMemberWritesNothing) {
  Make(scratch / "s.cab", {{"one.txt", "1"}, {"two.txt", "22"}});
  std::vector<std::pair<std::string, std::int64_t>> seen;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string& name, std::int64_t size,
                          std::uint16_t, std::uint16_t, std::uint16_t, int& action, CabHandle&) {
    seen.emplace_back(name, size);
    action = kCopySkip;
  };
  reader.ExtractCabinet(scratch / "s.cab", scratch / "none", 2);
  // Skipped members are still announced, in cabinet order, with the size of their content before
  // compression: 1 byte for "1" and 2 for "22".
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int64_t>>{{"one.txt", 1},
                                                                      {"two.txt", 2}}));
  // The target folder was not made beforehand, so this shows that a run which copies nothing does
  // not create it either.
  EXPECT_FALSE(DirectoryExists(scratch / "none"));
  EXPECT_FALSE(FileExists(scratch / "one.txt"));
}

TEST_F(Cabinets, AbortFromTheCopyEventEndsQuietly) {
  Make(scratch / "a.cab", {{"one.txt", "1"}, {"two.txt", "2"}});
  int calls = 0;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string&, std::int64_t, std::uint16_t,
                          std::uint16_t, std::uint16_t, int& action, CabHandle&) {
    ++calls;
    action = kCopyAbort;
  };
  // The abort is the caller's own wish, so ExtractCabinet returns normally instead of raising the
  // library's user abort code. The second member is never offered, which leaves the count at 1.
  EXPECT_NO_THROW(reader.ExtractCabinet(scratch / "a.cab", scratch.Path(), 0));
  EXPECT_EQ(calls, 1);
}

TEST_F(Cabinets, NotificationsReachTheEventsAndTheCloseEventEndsEachFile) {
  Make(scratch / "n.cab", {{"one.txt", "1"}, {"two.txt", "22"}, {"three.txt", "333"}});
  std::vector<std::string> seen;
  reader.OnCabinetInfo = [&](TCabinetReader*, const std::string& next, const std::string&,
                             const std::string& path, int set_id, int number) {
    // Joins the fields with "|" so one string comparison covers them: an empty next cabinet, the
    // folder with its trailing delimiter, set id 60 as given to Open, and cabinet number 0.
    seen.push_back("info " + next + "|" + path + "|" + std::to_string(set_id) + "|" +
                   std::to_string(number));
  };
  // The event opens the target itself and gets the same handle back to close.
  std::map<CabHandle, std::string> opened;
  reader.OnCopyFile = [&](TCabinetReader*, const std::string& name, std::int64_t,
                          std::uint16_t, std::uint16_t, std::uint16_t, int& action,
                          CabHandle& handle) {
    seen.push_back("copy " + name);
    int error = 0;
    // The handle goes back through the reference parameter, and kCopyToHandle tells the reader to
    // write the member there. It must come from the same handler the reader uses, as handles mean
    // nothing to another one.
    handle = handler.Open(scratch / ("mine-" + name), kCabOpenCreate | kCabOpenReadWrite, 0,
                          error);
    opened[handle] = name;
    action = kCopyToHandle;
  };
  reader.OnCloseCopiedFile = [&](TCabinetReader*, const std::string& name, CabHandle handle,
                                 std::uint16_t, std::uint16_t, std::uint16_t, bool& abort) {
    seen.push_back("close " + name);
    // Looking the name up by handle proves that the close event gets the very handle the copy
    // event opened for this member.
    EXPECT_EQ(opened[handle], name);
    // The cabinet and this member are open, no earlier member.
    EXPECT_EQ(handler.OpenCount(), 2);
    // With a close event set, closing the handle is the event's job; without this call the count
    // above would be 3 for the second member.
    int error = 0;
    handler.Close(handle, error);
    // The close event comes after the member's bytes are written, so two.txt is complete although
    // the run ends here, and three.txt gets no copy event at all.
    abort = name == "two.txt";  // a user abort after the second member
  };
  EXPECT_NO_THROW(reader.ExtractCabinet(scratch / "n.cab", scratch / "out", 0));
  const std::string folder = IncludeTrailingPathDelimiter(scratch.Path());
  EXPECT_EQ(seen, (std::vector<std::string>{"info |" + folder + "|60|0", "copy one.txt",
                                            "close one.txt", "copy two.txt",
                                            "close two.txt"}));
  EXPECT_EQ(ReadFile(scratch / "mine-one.txt"), "1");
  EXPECT_EQ(ReadFile(scratch / "mine-two.txt"), "22");
  EXPECT_FALSE(FileExists(scratch / "mine-three.txt"));
  // The cabinet's own handle must be closed after an abort too.
  EXPECT_EQ(handler.OpenCount(), 0);
}

TEST_F(Cabinets, MemberNamesThatLeaveTheTargetAreRefused) {
  // Extracted into inner, this name would land one level up, in the scratch folder itself, which
  // is where the test looks for it afterwards.
  Make(scratch / "evil.cab", {{"../escaped.txt", "bad"}});
  ForceDirectories(scratch / "inner");
  // With no copy event the reader goes its default way, so the refusal has to come from the reader
  // itself.
  reader.OnCopyFile = nullptr;
  EXPECT_THROW(reader.ExtractCabinet(scratch / "evil.cab", scratch / "inner", 0), EUnsafePath);
  EXPECT_FALSE(FileExists(scratch / "escaped.txt"));
  EXPECT_EQ(handler.OpenCount(), 0);
}

TEST_F(Cabinets, DamagedAndMissingCabinetsRaiseTheLibraryCode) {
  Make(scratch / "good.cab", {{"data.bin", SampleData(200000, 3)}});
  const std::string good = ReadFile(scratch / "good.cab");
  WriteFile(scratch / "text.cab", "this is not a cabinet at all, just some words");
  // 30 bytes end inside the 36-byte cabinet header.
  WriteFile(scratch / "cut.cab", good.substr(0, 30));
  std::string flipped = good;
  // The second half of the sample is noise that hardly shrinks, so the middle of the cabinet lies
  // within compressed data, not in the header. XOR with a nonzero value changes each of the 64
  // bytes for certain.
  for (size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) flipped[i] ^= 0x5A;
  WriteFile(scratch / "flipped.cab", flipped);

  // A code of -1 stands for "no fixed code": the damage must raise ECabinetError, but which
  // library code it carries is left open.
  const std::vector<std::pair<std::string, int>> cases = {
      {"missing.cab", kFdiErrorCabinetNotFound},
      {"text.cab", kFdiErrorNotACabinet},
      {"cut.cab", -1},
      {"flipped.cab", -1}};
  for (const auto& [name, code] : cases) {
    reader.OnCopyFile = nullptr;
    try {
      reader.ExtractCabinet(scratch / name, scratch / "out", 0);
      ADD_FAILURE() << name << " raised nothing";
    } catch (const ECabinetError& e) {
      if (code >= 0) {
        EXPECT_EQ(e.ErrorCode(), code) << name;
      }
      // Damage must not be reported as a user abort, which the reader treats as a quiet end.
      EXPECT_NE(e.ErrorCode(), kFdiErrorUserAbort) << name;
    } catch (const EUnsafePath&) {
      ADD_FAILURE() << name;
    }
    // Checked for each cabinet in turn, since the handler is shared and a handle lost by one case
    // would spoil the count of the next.
    EXPECT_EQ(handler.OpenCount(), 0) << name;
  }
}

TEST_F(Cabinets, NamesTooLongForTheLibraryAreRefused) {
  const std::string long_name(300, 'n');
  EXPECT_THROW(writer.Open(scratch / long_name, "Disk", 0, 900000, 60), ECabinetError);
  EXPECT_THROW(writer.Open(scratch / "ok.cab", long_name, 0, 900000, 60), ECabinetError);
  // The two refused calls must leave the writer able to open a cabinet as usual.
  writer.Open(scratch / "ok.cab", "Disk", 0, 900000, 60);
  // The source has a short name, so only the 300-character member name can be the cause of the
  // refusal.
  WriteFile(scratch / "s", "s");
  EXPECT_THROW(writer.AddFile(scratch / "s", long_name, 1, false), ECabinetError);
  EXPECT_THROW(reader.ExtractCabinet(scratch / long_name, scratch.Path(), 0), ECabinetError);
}

TEST_F(Cabinets, AddingAMissingSourceRaises) {
  writer.Open(scratch / "m.cab", "Disk", 0, 900000, 60);
  try {
    writer.AddFile(scratch / "no-such-file", "x", 1, false);
    FAIL();
  } catch (const ECabinetError& e) {
    EXPECT_EQ(e.ErrorCode(), kFciErrorOpenSource);
    // The message joins the library's own text with the system's text for the error that the open
    // returned.
    EXPECT_EQ(e.Message(), "a file to add cannot be opened: No such file or directory");
  }
}

// The low four bits hold the type, and LZX puts its window in bits 8 and up: 21 is 0x15, so 0x1500
// with type 3 gives 0x1503, and 15 gives 0x0F03. Quantum packs its level into bits 4 to 7 and its
// memory from bit 8: 2 + 0x70 + 0x1500 is 0x1572.
TEST(CabinetCompression, ValuesMapToTheLibraryType) {
  EXPECT_EQ(MakeLzxCompression(21), 0x1503u);
  EXPECT_EQ(CompressionTypeOf(MakeLzxCompression(21)), 0x1503);
  EXPECT_EQ(CompressionTypeOf(MakeLzxCompression(15)), 0x0F03);
  EXPECT_EQ(CompressionTypeOf(1), 1);
  // Quantum: level 7 in the third byte, memory 21 in the fourth.
  EXPECT_EQ(CompressionTypeOf(2u | (7u << 16) | (21u << 24)), 2 | (7 << 4) | (21 << 8));
}

// Writes cabinets asked for with LZX and Quantum; exits with the number of
// times the substitution was said on standard error, or 100 when a folder is
// not MSZIP.
[[noreturn]] void WriteSubstitutedCabinetsAndExit() {
  int said = 0;
  bool all_mszip = true;
  {
    // The inner block matters: std::_Exit runs no destructors, so the scratch folder and the
    // writer have to go out of scope before it is called.
    ScratchFolder scratch;
    const std::string log = scratch / "stderr.txt";
    // Standard error goes to a file so that the notes can be counted. Exit code 101 keeps a failed
    // redirection apart from a count and from the code 100.
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) std::_Exit(101);
    TStreamCabinetFileHandler handler;
    TCabinetWriter writer;
    writer.FileHandler = &handler;
    WriteFile(scratch / "src", SampleData(50000, 4));
    const std::uint32_t quantum = 2u | (7u << 16) | (21u << 24);
    int n = 0;
    // Three requests, two LZX and one Quantum, go through one process, so a note given per cabinet
    // or per type would be counted more than once.
    for (std::uint32_t compression : {MakeLzxCompression(21), MakeLzxCompression(15), quantum}) {
      const std::string cabinet = scratch / ("c" + std::to_string(n++) + ".cab");
      writer.Open(cabinet, "Disk", 0, 900000, 60);
      writer.AddFile(scratch / "src", "src", compression, false);
      writer.FlushCabinet(true);
      writer.Close();
      // The first folder's compression type follows the 36-byte header.
      const std::string bytes = ReadFile(cabinet);
      // The folder entry takes 8 bytes, so 44 is the least size. It starts with a 4-byte offset
      // and a 2-byte block count, which puts the compression type at 36 + 6 = 42; the low four
      // bits are the type itself.
      if (bytes.size() < 44 || (bytes[42] & 0x0F) != kCabCompressMszip) all_mszip = false;
    }
    // Pushes buffered text into the log before it is read back.
    std::fflush(stderr);
    const std::string text = ReadFile(log);
    for (size_t at = text.find("MSZIP is used instead"); at != std::string::npos;
         at = text.find("MSZIP is used instead", at + 1)) {
      ++said;
    }
  }
  std::_Exit(all_mszip ? said : 100);
}

TEST(CabinetCompression, LzxAndQuantumAreWrittenAsMszipAndSaidOnce) {
  // A fresh process, so that no earlier test has said it already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The "threadsafe" style starts the test program again instead of only forking, so whatever the
  // process remembers about the note starts over. Exit code 1 means one note for three cabinets,
  // each of them MSZIP.
  EXPECT_EXIT(WriteSubstitutedCabinetsAndExit(), ::testing::ExitedWithCode(1), "");
}

TEST(CabinetFileHandler, UnknownHandlesAndFailuresReportErrors) {
  ScratchFolder scratch;
  TStreamCabinetFileHandler handler;
  int error = 0;
  char buffer[4];
  // No file was opened under 12345. An unknown handle gives zero bytes and error -1, while a
  // failed system call below gives its errno value.
  EXPECT_EQ(handler.Read(12345, buffer, 4, error), 0u);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(handler.Write(12345, buffer, 4, error), 0u);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(handler.Open(scratch / "nothing", kCabOpenReadOnly, 0, error), -1);
  EXPECT_EQ(error, ENOENT);
  EXPECT_NE(handler.Delete(scratch / "nothing", error), 0);
  EXPECT_EQ(error, ENOENT);

  CabHandle file = handler.Open(scratch / "f", kCabOpenCreate | kCabOpenReadWrite, 0, error);
  ASSERT_NE(file, -1);
  EXPECT_EQ(handler.Write(file, "abcd", 4, error), 4u);
  // From offset 1 of a 4-byte file only 3 bytes are left, so the read for 4 returns 3 and no error
  // is expected from the short count.
  EXPECT_EQ(handler.Seek(file, 1, kCabSeekStart, error), 1);
  EXPECT_EQ(handler.Read(file, buffer, 4, error), 3u);
  EXPECT_EQ(std::string(buffer, 3), "bcd");
  EXPECT_EQ(handler.OpenCount(), 1);
  EXPECT_EQ(handler.Close(file, error), 0);
  EXPECT_EQ(handler.OpenCount(), 0);
  EXPECT_EQ(handler.Delete(scratch / "f", error), 0);
}

}  // namespace
}  // namespace quarno
