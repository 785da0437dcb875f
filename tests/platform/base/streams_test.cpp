#include "platform/base/streams.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

class StreamsTest : public ::testing::Test {
 protected:
  std::string ReadWhole(const std::string& name) { return testing::ReadFile(name); }

  testing::ScratchFolder scratch_{"streams-"};
  std::string dir_ = scratch_.Path();
};

TEST_F(StreamsTest, FileStreamWritesSeeksReadsAndResizes) {
  std::string name = dir_ + "data.bin";
  {
    TFileStream f(name, fmCreate);
    f.WriteBytes("hello world");
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.Position(), 11);
    EXPECT_EQ(f.Seek(-5, soFromEnd), 6);
    EXPECT_EQ(f.ReadBytes(5), "world");
    EXPECT_EQ(f.Seek(-11, soFromCurrent), 0);
    f.SetSize(5);
    EXPECT_EQ(f.Size(), 5);
    f.SetPosition(0);
    EXPECT_EQ(f.ReadBytes(5), "hello");
  }
  EXPECT_EQ(ReadWhole(name), "hello");

  // fmOpenWrite keeps the contents; fmCreate empties an existing file.
  {
    TFileStream f(name, fmOpenWrite | fmShareExclusive);
    f.WriteBytes("J");
  }
  EXPECT_EQ(ReadWhole(name), "Jello");
  { TFileStream f(name, fmCreate); }
  EXPECT_EQ(ReadWhole(name), "");
}

TEST_F(StreamsTest, OpenAndCreateErrorsNameTheFileAndTheReason) {
  std::string missing = dir_ + "missing.bin";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  std::string in_missing_folder = dir_ + "no/such/folder.bin";
  try {
    TFileStream f(in_missing_folder, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot create file \"" + in_missing_folder + "\". No such file or directory");
  }
  // A folder is not a file, even though Linux lets it be opened for reading.
  EXPECT_THROW(TFileStream(dir_, fmOpenRead), EFOpenError);
  // Nobody, root included, can create a file in /proc.
  EXPECT_THROW(TFileStream("/proc/quarno-cannot-exist", fmCreate), EFCreateError);
  // Both are stream errors to a caller that catches broadly.
  EXPECT_THROW(TFileStream(missing, fmOpenReadWrite), EStreamError);
}

TEST_F(StreamsTest, DeniedFolderGivesCreateError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root passes folder permissions";
  std::string locked = dir_ + "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  try {
    TFileStream f(locked + "/x", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Permission denied"), std::string::npos) << e.Message();
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(StreamsTest, ShortTransfersRaiseReadAndWriteErrors) {
  std::string name = dir_ + "short.bin";
  {
    TFileStream f(name, fmCreate);
    f.WriteBytes("abc");
  }
  TFileStream f(name, fmOpenRead);
  char buffer[8];
  try {
    f.ReadBuffer(buffer, 4);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  try {
    f.WriteBuffer("x", 1);  // opened for reading only
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error (Bad file descriptor)");
  }
  // Read itself reports the short count instead of raising.
  f.SetPosition(1);
  EXPECT_EQ(f.Read(buffer, 8), 2);
  EXPECT_EQ(f.Read(buffer, 8), 0);
}

TEST_F(StreamsTest, ReadBytesDoesNotTrustAHugeCount) {
  TMemoryStream m;
  m.WriteBytes("tiny");
  m.SetPosition(0);
  // A damaged length field must give a read error, not a giant allocation.
  EXPECT_THROW(m.ReadBytes(int64_t{1} << 45), EReadError);
  EXPECT_THROW(m.ReadBytes(-1), EReadError);
}

TEST_F(StreamsTest, HostileFileNamesRoundTrip) {
  const std::string names[] = {"with blanks  .txt", "quote\"and'apos.txt", "new\nline.txt",
                               "latin1-\xE9\xFC.txt", "\xFF\xFE", "back\\slash"};
  for (const std::string& base : names) {
    std::string name = dir_ + base;
    {
      TFileStream f(name, fmCreate);
      f.WriteBytes(base);
    }
    TFileStream f(name, fmOpenRead);
    EXPECT_EQ(f.ReadBytes(f.Size()), base);
    EXPECT_EQ(f.FileName(), name);
  }
  // A NUL cannot be part of a file name: refused, not cut short.
  EXPECT_THROW(TFileStream(dir_ + std::string("a\0b", 3), fmCreate), EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "a"));
}

TEST_F(StreamsTest, MemoryStreamGrowsZeroFillsAndClamps) {
  TMemoryStream m;
  EXPECT_EQ(m.Size(), 0);
  m.WriteBytes("ab");
  // Writing past the end leaves zeros in the gap.
  EXPECT_EQ(m.Seek(4, soFromBeginning), 4);
  m.WriteBytes("z");
  ASSERT_EQ(m.Size(), 5);
  EXPECT_EQ(std::string(m.Memory(), 5), std::string("ab\0\0z", 5));
  // Reading past the end gives nothing; shrinking pulls the position back.
  m.SetPosition(10);
  char c;
  EXPECT_EQ(m.Read(&c, 1), 0);
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.Seek(-100, soFromCurrent), 0);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST_F(StreamsTest, MemoryStreamLoadsAndSavesFiles) {
  std::string name = dir_ + "mem.bin";
  std::string payload("bin\0ary\xFF", 8);
  TMemoryStream out;
  out.WriteBytes(payload);
  out.SetPosition(3);  // saving writes everything, whatever the position
  out.SaveToFile(name);
  EXPECT_EQ(ReadWhole(name), payload);

  TMemoryStream in;
  in.WriteBytes("old contents to be replaced");
  in.LoadFromFile(name);
  EXPECT_EQ(in.Size(), 8);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(std::string(in.Memory(), 8), payload);

  EXPECT_THROW(in.LoadFromFile(dir_ + "missing"), EFOpenError);
}

TEST_F(StreamsTest, CopyFromCopiesCountOrWholeSource) {
  TStringStream source("0123456789");
  source.SetPosition(4);
  TStringStream target;
  // Count 0: the whole source from its beginning, whatever its position.
  EXPECT_EQ(target.CopyFrom(source, 0), 10);
  EXPECT_EQ(target.DataString(), "0123456789");

  TStringStream part;
  source.SetPosition(2);
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(part.DataString(), "234");
  EXPECT_EQ(source.Position(), 5);

  // Asking for more than is left is a read error.
  TStringStream more;
  source.SetPosition(8);
  EXPECT_THROW(more.CopyFrom(source, 5), EReadError);

  // Between files, larger than one copy chunk.
  std::string big(300000, 'q');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  std::string name = dir_ + "big.bin";
  {
    TStringStream src(big);
    TFileStream f(name, fmCreate);
    EXPECT_EQ(f.CopyFrom(src, 0), static_cast<int64_t>(big.size()));
  }
  EXPECT_EQ(ReadWhole(name), big);
}

TEST_F(StreamsTest, HandleStreamReadsAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "pipe!", 5), 5);
  ::close(fds[1]);
  THandleStream s(fds[0]);
  EXPECT_EQ(s.ReadBytes(5), "pipe!");
  EXPECT_THROW(s.ReadBytes(1), EReadError);
  EXPECT_EQ(s.Seek(0, soFromBeginning), -1);  // a pipe cannot seek
  ::close(fds[0]);
}

TEST(HandleStreamTest, AFailingReadRaisesInsteadOfLookingLikeTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  THandleStream writer_end(fds[1]);  // reading a write-only end fails with EBADF
  char byte;
  EXPECT_THROW(writer_end.Read(&byte, 1), EReadError);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace quarno
