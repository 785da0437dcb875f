// Tarballs and compressed files that are damaged where the tar reader itself does not
// look: a member without a name, a sparse map that disagrees with its data, a gzip
// or bzip2 stream whose CRC fails or that ends early, a compressed stream that holds
// no tarball. Each job fails, says which member (or archive), writes nothing damaged and
// keeps the other members.
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/files.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"

namespace quarno {
namespace {

using testing::EngineUnderTest;
using testing::ScratchFolder;

// Flips one byte at `at` (from the end when negative).
std::string Flipped(std::string bytes, long at) {
  const size_t index = at < 0 ? bytes.size() - static_cast<size_t>(-at) : static_cast<size_t>(at);
  bytes.at(index) ^= 0x20;
  return bytes;
}

// A GNU sparse member (old format) whose map's second piece is moved past the file's
// end, with the header's sum made again so that only the map is wrong.
std::string DamagedSparse(const ScratchFolder& folder) {
  const std::string src = folder / "sparse-src";
  ForceDirectories(src);
  // With holes on disk, so that tar stores it sparse.
  if (!testing::RunTool(src, "sh",
                        {"-c", "truncate -s 1M sparse.bin && printf HEAD | dd of=sparse.bin "
                               "conv=notrunc 2>/dev/null && printf TAIL | dd of=sparse.bin bs=1 "
                               "seek=900000 conv=notrunc 2>/dev/null"})) {
    return {};
  }
  testing::WriteFile(src + "/ok.txt", "fine");
  if (!testing::RunTool(src, "tar", {"--format=oldgnu", "-cSf", folder / "s.tar", "sparse.bin",
                                     "ok.txt"})) {
    return {};
  }
  std::string bytes = testing::ReadFile(folder / "s.tar");
  constexpr size_t kMap = 386;  // four (offset, size) pairs of 12 octal digits
  bytes.replace(kMap + 24, 12, std::string("77777777777\0", 12));
  std::fill(bytes.begin() + 148, bytes.begin() + 156, ' ');
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += static_cast<unsigned char>(bytes[i]);
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  bytes.replace(148, 7, field, 7);
  return bytes;
}

std::string Gzipped(const ScratchFolder& folder, const std::string& file,
                    const std::vector<std::string>& tar_members) {
  const bool tarball = !tar_members.empty();
  std::vector<std::string> arguments = {"-czf", folder / "made"};
  arguments.insert(arguments.end(), tar_members.begin(), tar_members.end());
  const bool made = tarball ? testing::RunTool(folder.Path(), "tar", arguments)
                            : testing::RunTool(folder.Path(), "sh",
                                               {"-c", "gzip -c '" + file + "' > made"});
  return made ? testing::ReadFile(folder / "made") : std::string();
}

struct Case {
  const char* archive;
  std::function<std::string(const ScratchFolder&)> make;
  std::string said;                   // words of the extraction's message
  std::set<std::string> kept;         // the members still written
};

TEST(TarDamage, JobsFailNamingWhatFailed) {
  std::string noise;
  for (std::uint32_t x = 7; noise.size() < 3000; x = x * 1103515245u + 12345u) {
    noise += static_cast<char>(x >> 24);
  }
  const Case cases[] = {
      {"nameless.tar",
       [](const ScratchFolder&) {
         return testing::BuildTar({{"", "lost", '0', ""}, {"ok.txt", "fine", '0', ""}});
       },
       "has no name", {"ok.txt"}},
      {"sparse.tar", DamagedSparse, "sparse.bin", {"ok.txt"}},
      // The gzip CRC sits in the stream's last eight bytes, past the tarball's end.
      {"crc.tgz",
       [](const ScratchFolder& f) {
         testing::WriteFile(f / "a.txt", "alpha");
         return Flipped(Gzipped(f, "", {"a.txt"}), -8);
       },
       "CRC", {"a.txt"}},
      // Members of a concatenated stream are each held against their own trailer.
      {"first-member-crc.tgz",
       [](const ScratchFolder& f) {
         testing::WriteFile(f / "a.txt", "alpha");
         testing::WriteFile(f / "b.txt", "beta");
         if (!testing::RunTool(f.Path(), "sh",
                               {"-c", "tar -cf t.tar a.txt b.txt && head -c 1024 t.tar | gzip -c > "
                                      "one && tail -c +1025 t.tar | gzip -c > two"})) {
           return std::string();
         }
         return Flipped(testing::ReadFile(f / "one"), -8) + testing::ReadFile(f / "two");
       },
       "CRC", {"a.txt"}},
      // The bzip2 stream's CRC ends in its last byte; the byte before lies within it.
      // The stream's end comes with the last piece of the member's data, so the
      // member is the one named and is not written.
      {"crc.tbz",
       [](const ScratchFolder& f) {
         testing::WriteFile(f / "a.txt", std::string(300000, 'a'));
         if (!testing::RunTool(f.Path(), "tar", {"-cjf", f / "made", "a.txt"})) return std::string();
         return Flipped(testing::ReadFile(f / "made"), -2);
       },
       "CRC", {}},
      {"cut-trailer.tgz",
       [](const ScratchFolder& f) {
         testing::WriteFile(f / "a.txt", "alpha");
         const std::string whole = Gzipped(f, "", {"a.txt"});
         return whole.substr(0, whole.size() - 3);
       },
       "End of file", {"a.txt"}},
      {"note.txt.gz",
       [](const ScratchFolder& f) {
         testing::WriteFile(f / "note.txt", std::string(2000, 'n'));
         return Flipped(Gzipped(f, "note.txt", {}), -8);
       },
       "note.txt", {}},
      {"noise.tgz",
       [&noise](const ScratchFolder& f) {
         testing::WriteFile(f / "noise", noise);
         return Gzipped(f, "noise", {});
       },
       "Not an archive", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const std::string bytes = c.make(folder);
    ASSERT_FALSE(bytes.empty()) << c.archive;
    const std::string archive = folder / c.archive;
    testing::WriteFile(archive, bytes);
    // A file of the lone member's name is there already and must stay.
    ForceDirectories(folder / "out");
    testing::WriteFile(folder / "out/note.txt", "old");

    EngineUnderTest t;
    t.Open(archive);
    EXPECT_FALSE(t.engine.Test()) << c.archive;
    t.engine.SelectAll();
    t.engine.SetExtractTo(folder / "out");
    t.engine.SetExtractUsepath(true);
    EXPECT_FALSE(t.engine.Extract() && t.engine.ContentCount > 0) << c.archive;
    EXPECT_TRUE(t.Said(c.said)) << c.archive;
    std::set<std::string> written;
    for (const auto& [name, content] : testing::ReadTree(folder / "out")) written.insert(name);
    written.erase("note.txt");
    EXPECT_EQ(written, c.kept) << c.archive;
    EXPECT_EQ(testing::ReadFile(folder / "out/note.txt"), "old") << c.archive;
  }
}

}  // namespace
}  // namespace quarno
