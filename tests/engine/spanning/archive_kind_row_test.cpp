// A kind added through its row in the kind table alone (plus a back-end that
// serves it) is detected, offered, limited and converted into like a built-in one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/archive_kinds.hpp"
#include "engine/ark_dir.hpp"
#include "engine/conversion.hpp"
#include "engine/kind_limits.hpp"
#include "platform/base/files.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/engine/spanning/path_archive.hpp"

namespace quarno {
namespace {

using ::testing::ElementsAre;
using testing::PathArchiveMembers;
using testing::ScopedPathArchive;
using testing::TestFolder;
using testing::WriteFakeArchive;

constexpr SupportType kFake = static_cast<SupportType>(40);

ArchiveKind FakeRow() {
  // Listed, extracted, added to and deleted from by the program's own code, never
  // tested; .FK2 files are read only.
  return {kFake, "_Fak", ".FAK .FK2", nullptr, {1, 1, 0, 1, 1, 0}, "", "",
          {false, true, true, ".FK2"}};
}

TEST(ArchiveKindRow, AKindAddedByItsRowIsDetectedOfferedAndLimited) {
  {
    ScopedArchiveKind row(FakeRow());
    TArkDir engine;
    EXPECT_EQ(engine.GetArchiveType("/x/a.fak"), kFake);
    EXPECT_EQ(engine.GetArchiveType("/x/a.FK2"), kFake);
    EXPECT_EQ(engine.GetArchiveType("/x/a.zip"), _Zip);  // built-in rows come first
    EXPECT_EQ(SupportTypeName(kFake), "_Fak");
    EXPECT_EQ(engine.ExtensionsOfType(kFake), "FAK,FK2");
    EXPECT_EQ(engine.DefaultExtension(kFake), "FAK");

    // Capability: the row's operations, with no library to wait for.
    const struct {
      OperationType operation;
      bool can;
    } cases[] = {{_List, true}, {_Extract, true}, {_Test, false},
                 {_Add, true},  {_Delete, true},  {_Sfx, false}};
    for (const auto& c : cases) {
      EXPECT_EQ(engine.CanDoOperation(kFake, c.operation), c.can) << c.operation;
    }

    EXPECT_EQ(KindLimit("/x/a.fk2", _Add), "FK2 archives can be read but not written.");
    EXPECT_EQ(KindLimit("/x/a.fak", _Add), "");
    // The stored list of offered extensions gains the kind after the built-in ones.
    EXPECT_THAT(DefaultSupportList(), ::testing::EndsWith(".PAK .WAD .ARC .FAK .FK2"));
  }
  // By ordinal, without scripts or listing-only kinds, as stored settings hold it.
  EXPECT_THAT(DefaultSupportList(), ::testing::StartsWith(".ZIP .PK3 .EXE .JAR .WSZ .WMZ .RAR .R00"));
  EXPECT_THAT(DefaultSupportList(), ::testing::EndsWith(".XXE .B64 .PAK .WAD .ARC"));
  TArkDir engine;
  EXPECT_EQ(engine.GetArchiveType("/x/a.fak"), _WIT);
  EXPECT_FALSE(engine.CanDoOperation(kFake, _List));
}

TEST(ArchiveKindRow, AnArchiveIsConvertedIntoAKindAddedByItsRow) {
  ScopedArchiveKind row(FakeRow());
  ScopedPathArchive fakes{_Lha, kFake};
  TestFolder folder;
  TArkDir engine;
  WriteFakeArchive(folder / "src.lzh", {{"docs\\a.txt", "A"}, {"b.txt", "B"}});
  engine.SetArchiveName(folder / "src.lzh");

  const std::string target = ConvertToType(engine, 0, kFake);
  EXPECT_EQ(target, folder / "src.fak");
  EXPECT_THAT(PathArchiveMembers(folder / "src.fak"), ElementsAre("b.txt=B", "docs\\a.txt=A"));
}

}  // namespace
}  // namespace quarno
