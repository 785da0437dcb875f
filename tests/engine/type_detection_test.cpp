/*
 * Checks how the engine picks an archive type from a file name and how it keeps its list of open
 * archives. The type tests feed names through the default extension lists, then change the public
 * TreatAs and ExtFormats texts to show which list wins and that only whole extensions match. The
 * list tests follow one engine from empty through naming, adding, replacing and clearing. The last
 * two pin the defaults of a new engine and the texts derived from the extension lists. Each test
 * makes its own engine, so changed lists do not carry over.
 */
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"

namespace quarno {
namespace {

struct TypeCase {
  const char* name;
  SupportType type;
};

TEST(TypeDetection, DefaultListsFollowTheBlankAndDotRules) {
  // A name without any extension counts as _Zip, while an unknown extension or a lone final dot
  // gives _WIT. Two digits are needed after the r: ".r05" is _Rar but ".r5" is not.
  const TypeCase cases[] = {
      {"/data/a.r05", _Rar},      {"/data/a.r5", _WIT},       {"/data/a.R0", _WIT},
      {"/data/a.tbz2", _Bz2},     {"/data/a.a", _Tar},        {"/data/setup.exe", _Zip},
      {"/data/readme", _Zip},     {"/data/a.gz", _Tgz},       {"/data/a.tgz", _Tgz},
      {"/data/a.tar.gz", _Tgz},   {"/data/a.ZIP", _Zip},      {"/data/a.czip", _Czip},
      {"/data/a.rs", _Rs},        {"/data/run.aks", _Aks},    {"/data/a.wad", _Pak},
      {"/data/a.arc", _SArc},     {"/data/a.c07", _Ace},      {"/data/a.uu", _Uue},
      {"/data/a.b64", _B64},      {"/data/a.xyz", _WIT},      {"/data/a.", _WIT},
      // Only the last component counts: a dotted folder does not lend its extension.
      {"/data/x.zip/readme", _Zip}, {"/data/x.rar/notes.txt", _WIT},
      {"C:\\x.cab\\file", _Zip},  {"a.lzh", _Lha},            {"a.bza", _Bza},
      // ".ZA" is the tail of ".GZA" and ".BZA" but no extension of its own.
      {"/data/a.za", _WIT},       {"/data/a.tar.bz2", _Bz2},  {"/data/a.z", _Tgz},
  };
  TArkDir engine;
  for (const TypeCase& c : cases) {
    // Both lookups must agree for every name in the table.
    EXPECT_EQ(engine.GetArchiveTypeByExt(c.name), c.type) << c.name;
    EXPECT_EQ(engine.GetArchiveType(c.name), c.type) << c.name;
  }
}

TEST(TypeDetection, ListOrderDecidesBetweenUserLists) {
  TArkDir engine;
  // The text is appended with a leading space, which separates the new extension from the last
  // default one.
  engine.TreatAsRar += " .FOO";
  engine.TreatAsCab += " .FOO";
  EXPECT_EQ(engine.GetArchiveTypeByExt("x.foo"), _Cab);  // Cab is tested before Rar
  // All three lists now hold the extension and Zip wins, so it is tested before Cab as well. The
  // order in which the lists were changed plays no part.
  engine.TreatAsZip += " .FOO";
  EXPECT_EQ(engine.GetArchiveTypeByExt("x.foo"), _Zip);
}

TEST(TypeDetection, UserListsMatchWholeExtensionsOnly) {
  TArkDir engine;
  // The default owners of these extensions are emptied first, so that the Pak list is the only one
  // left to claim them.
  engine.TreatAsRar = "";
  engine.TreatAsTgz = "";
  engine.TreatAsPak = ".TGZ .r00";  // lower case in a list still counts
  // ".gz" and ".00" are tails of listed extensions and ".r0" is the start of one; none of them may
  // match.
  const TypeCase cases[] = {
      {"x.tgz", _Pak}, {"x.R00", _Pak}, {"x.gz", _WIT}, {"x.r0", _WIT}, {"x.00", _WIT},
  };
  for (const TypeCase& c : cases) EXPECT_EQ(engine.GetArchiveTypeByExt(c.name), c.type) << c.name;
}

TEST(TypeDetection, ExternalFormatsOnlyForExtensionsNoListHolds) {
  TArkDir engine;
  // ".zip" is also in the Zip list, which goes first, so only ".xyz" reaches the external formats.
  // Case does not matter here either.
  engine.ExtFormats = " .xyz .zip";
  EXPECT_EQ(engine.GetArchiveTypeByExt("/a/b.xyz"), _Ext);
  EXPECT_EQ(engine.GetArchiveTypeByExt("/a/b.XYZ"), _Ext);
  EXPECT_EQ(engine.GetArchiveTypeByExt("/a/b.zip"), _Zip);
  EXPECT_EQ(engine.GetArchiveTypeByExt("/a/b.xy"), _WIT);
}

TEST(ArchiveList, EmptyListAndArchiveName) {
  TArkDir engine;
  EXPECT_EQ(engine.ArchiveName(), "");
  EXPECT_EQ(engine.ArchiveType(), _WIT);
  engine.SetArchiveType(_Rar);  // ignored on an empty list
  EXPECT_EQ(engine.ArchiveType(), _WIT);
  // The vector's size is therefore not the number of archives; ArchiveCount is.
  EXPECT_EQ(engine.Archives.size(), 1u);  // one element always allocated

  engine.SetArchiveName("/no/such/file.lzh");  // need not exist
  EXPECT_EQ(engine.ArchiveCount, 1);
  EXPECT_EQ(engine.ArchiveName(), "/no/such/file.lzh");
  EXPECT_EQ(engine.ArchiveType(), _Lha);
  // With an archive in the list, the type found from the extension can be overridden by hand.
  engine.SetArchiveType(_Rar);
  EXPECT_EQ(engine.ArchiveType(), _Rar);

  // Returns the index of the new entry, 1 for the second archive, and sets its type from the
  // extension.
  EXPECT_EQ(engine.AddArchive("/b.cab"), 1);
  EXPECT_EQ(engine.Archives[1].Type, _Cab);
  EXPECT_EQ(engine.RangeStart, -1);  // writing the name leaves the range alone

  // Setting the name replaces the whole list, so the count falls from two back to one.
  engine.SetArchiveName("/c.zip");
  EXPECT_EQ(engine.ArchiveCount, 1);
  EXPECT_EQ(engine.ArchiveName(), "/c.zip");

  engine.ClearArchiveList();
  EXPECT_EQ(engine.ArchiveCount, 0);
  EXPECT_EQ(engine.ContentCount, 0);
  EXPECT_EQ(engine.FullContentCount, 0);
}

TEST(ArchiveList, NewEngineDefaults) {
  TArkDir engine;
  EXPECT_EQ(engine.RangeStart, -1);
  EXPECT_EQ(engine.RangeEnd, -1);
  EXPECT_EQ(engine.RecentLimit, 9);
  EXPECT_EQ(engine.ProgIdPrefix, "Quarno.");
  EXPECT_TRUE(engine.ExtractUsepath());  // members come out in their folders
  EXPECT_FALSE(engine.AddUsePath());
  EXPECT_FALSE(engine.VersionControl);
  EXPECT_TRUE(engine.ScriptShowLoadingLines);
  EXPECT_EQ(engine.TreatAsZip, ".ZIP .PK3 .EXE .JAR .WSZ .WMZ");
  EXPECT_EQ(engine.TreatAsTgz, ".Z .TAZ .TZ .GZ .TGZ");
  ASSERT_GT(engine.About().Count(), 0);
  EXPECT_NE(engine.About().Text().find("1.0.26"), std::string::npos);
}

TEST(ArchiveList, ExtensionsOfTypeAndDefaultExtension) {
  TArkDir engine;
  // The dots are dropped and the entries are joined with commas in list order. The default
  // extension checked below is the first entry of its list.
  EXPECT_EQ(engine.ExtensionsOfType(_Bz2), "BZ2,BZ,TB2,TBZ,TBZ2");
  EXPECT_EQ(engine.DefaultExtension(_Zip), "ZIP");
  EXPECT_EQ(engine.DefaultExtension(_SArc), "ARC");
  // _WIT has no extension list, so a fixed marker text comes back instead of an empty one.
  EXPECT_EQ(engine.ExtensionsOfType(_WIT), "?HUH?");
  engine.ExtFormats = " .xyz .qq";
  // External extensions keep the case in which they were entered.
  EXPECT_EQ(engine.ExtensionsOfType(_Ext), "xyz,qq");
}

}  // namespace
}  // namespace quarno
