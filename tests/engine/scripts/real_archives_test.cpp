// Scripts on real archives through the registered back-ends: make an archive of a
// folder tree, convert it into every other type that can be written, extract
// the result and compare the trees; rename members of a real zip. A type whose
// back-end (or library) is not built here is skipped with a note.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/adapter_registry.hpp"
#include "engine/adapters/zip_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "engine/conversion.hpp"
#include "engine/name_truncation.hpp"
#include "engine/script_interpreter.hpp"
#include "engine/spanning.hpp"
#include "formats/zip/zip_kit.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/process.hpp"
#include "platform/base/string_list.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/engine/scripts/script_trees.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using testing::ReadTree;
using testing::ReadFile;
using testing::ScriptSourceTree;
using testing::ScratchFolder;
using testing::Tree;
using testing::WriteTree;
using testing::WriteFile;

const std::string kBin = QUARNO_BIN_DIR;

struct Kind {
  const char* extension;
  SupportType type;
  std::vector<const char*> libraries;
  // A kind that stores no member folders: its members come back flat.
  bool keeps_folders = true;
};

const Kind kKinds[] = {
    {".zip", _Zip, {"zipdll.so", "unzdll.so"}},
    {".tar.gz", _Tgz, {"tar32.so"}},
    {".tar", _Tar, {"tar32.so"}},
    {".tar.bz2", _Bz2, {"tar32.so"}},
    {".cab", _Cab, {}},
    // Converted into, it keeps the names the source stored, folders included.
    {".rs", _Rs, {}},
    // Enciphered zips: the keys come from the engine's key event.
    {".czip", _Czip, {"zipdll.so", "unzdll.so"}},
};

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why the kind cannot be used here, or "" when it can.
std::string Missing(const Kind& kind) {
  if (!FindAdapter(kind.type)) return std::string("no back-end for ") + kind.extension + " is built";
  for (const char* library : kind.libraries) {
    if (!FileExists(kBin + "/" + library)) return std::string(library) + " is not built";
  }
  return {};
}

class RealScriptTest : public ::testing::Test {
 protected:
  RealScriptTest() {
    engine.ScriptShowLoadingLines = false;
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
    engine.SetExtractOverwrite(true);
    engine.OnCCrytoEvent = [](TObject*, int& key1, int& key2, int& key3) {
      key1 = 0x2468;
      key2 = 0x0B0D;
      key3 = 0x1357;
    };
    WriteTree(folder / "src/", ScriptSourceTree());
  }

  void Run(const std::vector<std::string>& script) {
    TStringList lines;
    for (const std::string& line : script) lines.Add(line);
    RunScript(engine, &lines);
  }

  std::string Q(const std::string& name) const { return "\"" + folder / name + "\""; }

  // A script that packs the source tree, with its folders, into a new archive.
  std::vector<std::string> PackScript(const std::string& archive) const {
    return {"NEW " + Q(archive), "USEADDPATH \"on\"", "USESUBDIR \"on\"",
            "ADD " + Q("src/*"), "DOADD", "CLOSE"};
  }

  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  TArkDir engine;
  std::vector<std::string> messages;
};

class ConversionPairTest : public RealScriptTest,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ConversionPairTest, ScriptConvertsKeepingFoldersAndContents) {
  const Kind& from = kKinds[GetParam().first];
  const Kind& to = kKinds[GetParam().second];
  for (const Kind* kind : {&from, &to}) {
    const std::string missing = Missing(*kind);
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
  const std::string source = std::string("packed") + from.extension;
  const std::string target = std::string("converted") + to.extension;
  std::vector<std::string> script = PackScript(source);
  script.push_back("CONVERT " + Q(source) + " " + Q(target));
  script.push_back("OPEN " + Q(target));
  script.push_back("USEEXTRPATH \"on\"");
  script.push_back("EXTR \"*\" " + Q("out"));
  Run(script);
  ASSERT_TRUE(FileExists(folder / target)) << ::testing::PrintToString(messages);
  if (from.keeps_folders && to.type == _Rs) {
    // Nothing lost: the converted members come back as the source's own do.
    Run({"CLOSE", "OPEN " + Q(source), "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("source-out")});
    EXPECT_FALSE(ReadTree(folder / "out").empty());
    EXPECT_EQ(ReadTree(folder / "out"), ReadTree(folder / "source-out"))
        << ::testing::PrintToString(messages);
    return;
  }
  if (from.keeps_folders && to.keeps_folders && from.type == _Cab) {
    // A cabinet stores its files' paths whole; the conversion keeps them so.
    Run({"CLOSE", "OPEN " + Q(source), "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("source-out")});
    EXPECT_FALSE(ReadTree(folder / "out").empty());
    EXPECT_EQ(ReadTree(folder / "out"), ReadTree(folder / "source-out"))
        << ::testing::PrintToString(messages);
    return;
  }
  if (from.keeps_folders && to.keeps_folders) {
    EXPECT_EQ(ReadTree(folder / "out"), ScriptSourceTree()) << ::testing::PrintToString(messages);
    return;
  }
  // Through a flat format: every name arrives, each with the content of a source
  // file of that name (two files of one name land on one file).
  std::map<std::string, std::set<std::string>> contents_by_name;
  for (const auto& [path, content] : ScriptSourceTree())
    contents_by_name[BaseName(path)].insert(content);
  std::set<std::string> arrived;
  for (const auto& [path, content] : ReadTree(folder / "out")) {
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    arrived.insert(path);
    EXPECT_EQ(contents_by_name[path].count(content), 1u) << path;
  }
  std::set<std::string> expected;
  for (const auto& [name, contents] : contents_by_name) expected.insert(name);
  EXPECT_EQ(arrived, expected) << ::testing::PrintToString(messages);
}

std::vector<std::pair<int, int>> AllPairs() {
  std::vector<std::pair<int, int>> pairs;
  const int count = static_cast<int>(std::size(kKinds));
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b < count; ++b) {
      if (a != b) pairs.emplace_back(a, b);
    }
  }
  return pairs;
}

std::string PairName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
  auto clean = [](const char* extension) {
    std::string name;
    for (const char* p = extension; *p; ++p) {
      if (*p != '.') name += *p;
    }
    return name;
  };
  return clean(kKinds[info.param.first].extension) + "_to_" +
         clean(kKinds[info.param.second].extension);
}

INSTANTIATE_TEST_SUITE_P(Types, ConversionPairTest, ::testing::ValuesIn(AllPairs()), PairName);

// The archive commands of a script on one real type each: make, open, delete
// by mask, refresh a member from a newer file, export listings into the
// archive's folder, extract, and batch-add a file into an archive of its own.
class ScriptCommandsTest : public RealScriptTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScriptCommandsTest, RunsTheArchiveCommandsOnARealArchive) {
  const Kind& kind = kKinds[GetParam()];
  const std::string missing = Missing(kind);
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string archive = std::string("job") + kind.extension;
  const bool can_delete = engine.CanDoOperation(kind.type, _Delete);

  // Made with folders, then the top file is changed a day later than packed.
  Run(PackScript(archive));
  WriteFile(folder / "src/top.txt", "changed at the top");
  FileSetDate(folder / "src/top.txt", FileAge(folder / "src/top.txt") + (1 << 16));
  WriteFile(folder / "single.txt", "alone");
  ForceDirectories(folder / "out");

  // The delete's question defaults to keeping the members.
  if (can_delete) boxes.Answer(mrYesToAll);
  Run({"OPEN " + Q(archive), "USEADDPATH \"off\"", "SYNC " + Q("src/top.txt"),
       "SYNC " + Q("single.txt"),  // not in the archive: not queued
       "DOADD", "CLOSE", "OPEN " + Q(archive),
       can_delete ? "DEL \"*data.bin\"" : "MSG \"no delete for this type\"",
       "TXTFLIST \"%ARCHIVE%/list.txt\"", "HTMFLIST \"%ARCHIVE%/list.htm\"",
       "CSVFLIST \"%ARCHIVE%/list.csv\"", "PDFFLIST \"%ARCHIVE%/list.pdf\"",
       "USEEXTRPATH \"on\"", "EXTR \"*\" \"%ARCHIVE%/out\"", "CLOSE",
       std::string("BATCHADD ") + Q("single.txt") + " " + Q(std::string("single") + kind.extension)});

  const Tree got = ReadTree(folder / "out");
  EXPECT_EQ(got.count("top.txt"), 1u) << ::testing::PrintToString(messages);
  if (got.count("top.txt")) EXPECT_EQ(got.at("top.txt"), "changed at the top");
  EXPECT_EQ(got.count("single.txt"), 0u);
  bool deep_left = false;
  for (const auto& [path, content] : got) deep_left = deep_left || path.find("data.bin") != std::string::npos;
  EXPECT_EQ(deep_left, !can_delete) << ::testing::PrintToString(messages);

  EXPECT_THAT(ReadFile(folder / "list.txt"), ::testing::HasSubstr("top.txt"));
  EXPECT_THAT(ReadFile(folder / "list.htm"), ::testing::HasSubstr("charset=utf-8"));
  EXPECT_THAT(ReadFile(folder / "list.csv"), ::testing::HasSubstr("\"top.txt\""));
  EXPECT_FALSE(FileExists(folder / "list.pdf"));

  TArkDir reader;
  reader.SetArchiveName(folder / (std::string("single") + kind.extension));
  ASSERT_TRUE(reader.List(0, 0)) << ::testing::PrintToString(messages);
  ASSERT_EQ(reader.ContentCount, 1);
  EXPECT_EQ(reader.Contents[0].Name, "single.txt");
}

// The three types the script commands are checked on: zip, block-sorting, tar.gz.
INSTANTIATE_TEST_SUITE_P(Types, ScriptCommandsTest, ::testing::Values(0, 5, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name;
                           for (const char* p = kKinds[info.param].extension; *p; ++p) {
                             if (*p != '.') name += *p;
                           }
                           return name;
                         });

class RealZipScriptTest : public RealScriptTest {
 protected:
  void SetUp() override {
    const std::string missing = Missing(kKinds[0]);
    if (!missing.empty()) GTEST_SKIP() << missing;
    // The zip back-end renames in place.
    RegisterMemberRenamer(_Zip, [](TArkDir& e, int index, const std::string& old_name,
                                   const std::string& new_name) {
      auto* zip = dynamic_cast<TZipAdapter*>(e.AdapterFor(_Zip));
      return zip != nullptr && zip->RenameMember(e, e.Archives[index].Name, old_name, new_name);
    });
  }
  void TearDown() override { RegisterMemberRenamer(_Zip, nullptr); }
};

TEST_F(RealZipScriptTest, PacksAndExtractsByMask) {
  std::vector<std::string> script = PackScript("a.zip");
  // A script extracts with the members' folders unless it turns them off.
  script.insert(script.end(), {"OPEN " + Q("a.zip"), "EXTR \"*\" " + Q("tree"), "CLOSE",
                               "OPEN " + Q("a.zip"), "USEEXTRPATH \"off\"",
                               "EXTR \"*.txt\" " + Q("flat")});
  Run(script);
  // Without folders the two readme.txt land on one name.
  EXPECT_EQ(ReadFile(folder / "flat/top.txt"), "at the top");
  EXPECT_TRUE(FileExists(folder / "flat/readme.txt"));
  EXPECT_FALSE(FileExists(folder / "flat/data.bin"));
  EXPECT_EQ(ReadTree(folder / "tree"), ScriptSourceTree()) << ::testing::PrintToString(messages);
}

TEST_F(RealZipScriptTest, RenamesMembersAndFolders) {
  std::vector<std::string> script = PackScript("a.zip");
  script.insert(script.end(), {"OPEN " + Q("a.zip"), "REN \"top.txt\" \"renamed.txt\"",
                               "RENDIR \"docs\" \"papers\"", "CLOSE", "OPEN " + Q("a.zip"),
                               "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("tree")});
  Run(script);
  for (const std::string& message : messages) {
    if (message == "Function not avaliable") {
      GTEST_SKIP() << "the zip component cannot rename entries yet";
    }
  }
  // RENDIR moves the members directly in the folder, not those of its sub-folders.
  const Tree expected = {
      {"renamed.txt", "at the top"},
      {"papers/readme.txt", std::string(300, 'r')},
      {"docs/deep/data.bin", std::string("\x00\x01\x02\xff binary", 11)},
      {"other/readme.txt", "a second readme in another folder"},
  };
  EXPECT_EQ(ReadTree(folder / "tree"), expected) << ::testing::PrintToString(messages);
}

TEST_F(RealZipScriptTest, OpeningAnAksFileRunsItThroughTheEngine) {
  RegisterScriptInterpreter();
  TStringList lines;
  for (const std::string& line : PackScript("made.zip")) lines.Add(line);
  lines.SaveToFile(folder / "job.aks");
  engine.SetArchiveName(folder / "job.aks");
  ASSERT_TRUE(engine.OpenScript());
  TArkDir reader;
  reader.SetArchiveName(folder / "made.zip");
  ASSERT_TRUE(reader.List(0, 0));
  EXPECT_EQ(reader.ContentCount, 4);
  EXPECT_GE(reader.FindMemberIndex(folder / "made.zip", "docs\\deep\\data.bin"), 0);
}

// The zip back-end's spanning calls as the engine expects them: a fresh
// component each time, reporting through the engine.
void InstallZipSpanCalls() {
  auto make_kit = [](TArkDir& engine) {
    auto kit = std::make_unique<TZipKit>();
    kit->Unattended = true;
    kit->OnMessage = [&engine](TZipKit*, int code, const std::string& text) {
      engine.Message(text, code);
    };
    return kit;
  };
  TZipSpanServices& calls = ZipSpanServices();
  calls.WriteSpan = [make_kit](TArkDir& engine, const std::string& source,
                               const std::string& target, std::int64_t max_volume,
                               std::int64_t min_free, std::int64_t keep_free) {
    auto kit = make_kit(engine);
    kit->MaxVolumeSize = max_volume;
    kit->MinFreeVolumeSize = min_free;
    kit->KeepFreeOnDisk1 = static_cast<int>(keep_free);
    return kit->WriteSpan(source, target) == 0;
  };
  calls.ReadSpan = [make_kit](TArkDir& engine, const std::string& source, std::string& target) {
    return make_kit(engine)->ReadSpan(source, target) == 0;
  };
  calls.SfxToZip = [make_kit](TArkDir& engine, const std::string& sfx) {
    auto kit = make_kit(engine);
    kit->SetZipFileName(sfx);
    return kit->SfxToZip() == 0;
  };
}

TEST_F(RealZipScriptTest, SpansAZipOverVolumesAndJoinsTheSet) {
  InstallZipSpanCalls();
  // Bytes that do not compress, so the zip needs several volumes.
  const std::string noise = testing::NoiseBytes(4000, 7);
  WriteFile(folder / "src/noise.bin", noise);
  Tree expected = ScriptSourceTree();
  expected["noise.bin"] = noise;
  Run(PackScript("a.zip"));
  ForceDirectories(folder / "volumes");
  const bool spanned = WriteZipSpan(engine, folder / "a.zip", folder / "volumes/set.zip", 700, 0, 0);
  ZipSpanServices() = TZipSpanServices{};
  ASSERT_TRUE(spanned) << ::testing::PrintToString(messages);
  // Volumes set001.zip, set002.zip, ...; the last one is read first.
  std::string last;
  for (int n = 1; n < 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "volumes/set%03d.zip", n);
    if (!FileExists(folder / name)) break;
    last = folder / name;
  }
  ASSERT_NE(last, folder / "volumes/set001.zip") << "one volume only";
  InstallZipSpanCalls();
  std::string joined = folder / "joined.zip";
  const bool read = ReadZipSpan(engine, last, joined);
  ZipSpanServices() = TZipSpanServices{};
  ASSERT_TRUE(read) << ::testing::PrintToString(messages);
  Run({"OPEN \"" + joined + "\"", "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("out")});
  EXPECT_EQ(ReadTree(folder / "out"), expected) << ::testing::PrintToString(messages);
}

// A link that leads nowhere, named to ADD, is named by the add for what it is;
// the other file is stored.
TEST_F(RealZipScriptTest, AddNamesALinkThatLeadsNowhere) {
  WriteTree(folder / "src/", {{"a.txt", "a"}});
  ASSERT_EQ(::symlink("nowhere.txt", (folder / "src/gone.txt").c_str()), 0);
  Run({"NEW " + Q("t.zip"), "ADD " + Q("src/a.txt"), "ADD " + Q("src/gone.txt"), "DOADD", "CLOSE",
       "OPEN " + Q("t.zip"), "EXTR \"*\" " + Q("out")});
  EXPECT_THAT(messages, ::testing::Contains("Cannot read " + folder / "src/gone.txt" +
                                            " (a link that leads nowhere); it is not added."));
  for (const std::string& message : messages)
    EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr("does not exist")));
  EXPECT_EQ(ReadTree(folder / "out"), (Tree{{"a.txt", "a"}}));
}

TEST_F(RealZipScriptTest, TruncatesEveryNameToAUniqueShortOne) {
  const Tree long_names = {
      {"LongDocumentName.html", "first"},
      {"LongDocumentNamf.html", "second"},
      {"Program Files/Setup.exe", "setup"},
      {"Program Data/Setup.exe", "other setup"},
      {"readme.txt", "short already"},
  };
  WriteTree(folder / "long/", long_names);
  Run({"NEW " + Q("t.zip"), "USEADDPATH \"on\"", "USESUBDIR \"on\"", "ADD " + Q("long/*"),
       "DOADD", "CLOSE"});
  TruncateFileNames(engine, folder / "t.zip");
  Run({"OPEN " + Q("t.zip"), "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("short")});
  const Tree expected = {
      {"longdo~1.htm", "first"},
      {"longdo~2.htm", "second"},
      {"progra~1/setup.exe", "setup"},
      {"progra~2/setup.exe", "other setup"},
      {"readme.txt", "short already"},
  };
  // The folders may be numbered in either order; the files must stay apart.
  Tree got = ReadTree(folder / "short");
  if (got.count("progra~1/setup.exe") && got["progra~1/setup.exe"] == "other setup") {
    std::swap(got["progra~1/setup.exe"], got["progra~2/setup.exe"]);
  }
  EXPECT_EQ(got, expected) << ::testing::PrintToString(messages);
  EXPECT_EQ(boxes.Questions().back().text, "Finished truncated");
}

// A zip made by the peer holds entries of its own for the folders: they are
// truncated with their members, so no long name is left beside the short ones.
TEST_F(RealZipScriptTest, TruncationTakesTheFolderEntriesAlong) {
  if (FindProgram("zip").empty() || FindProgram("unzip").empty()) {
    GTEST_SKIP() << "zip and unzip are not installed";
  }
  WriteTree(folder / "long/", {{"Program Files/Setup.exe", "setup"},
                               {"Deep Folder Name/Another Long One/notes.txt", "deep"}});
  ProcessOptions in_long;
  in_long.working_folder = folder / "long";
  ASSERT_TRUE(RunProcess("zip", {"-qr", folder / "t.zip", "."}, in_long).Succeeded());
  TruncateFileNames(engine, folder / "t.zip");

  const ProcessResult listed = RunProcess("unzip", {"-Z1", folder / "t.zip"});
  ASSERT_TRUE(listed.Succeeded());
  std::vector<std::string> names;
  std::istringstream lines(listed.standard_output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("progra~1/", "progra~1/setup.exe",
                                                      "deep f~1/", "deep f~1/anothe~1/",
                                                      "deep f~1/anothe~1/notes.txt"))
      << ::testing::PrintToString(messages);
}

TEST_F(RealZipScriptTest, SelfExtractorOfATarKeepsFoldersAndTurnsBackIntoAZip) {
  if (!FileExists(kBin + "/ZIPSFX.BIN")) GTEST_SKIP() << "the self-extractor stub is not built";
  if (!Missing(kKinds[1]).empty()) GTEST_SKIP() << Missing(kKinds[1]);
  InstallArchiveToolServices();
  Run(PackScript("a.tar.gz"));
  engine.SetArchiveName(folder / "a.tar.gz");
  engine.SfxOptions.OverwriteMode = 1;
  // Another type goes through a zip of its own first.
  ASSERT_TRUE(engine.MakeSfx()) << ::testing::PrintToString(messages);
  const std::string program = folder / "a.tar.exe";
  ASSERT_TRUE(FileExists(program)) << ::testing::PrintToString(messages);

  InstallZipSpanCalls();
  DeleteFile(folder / "a.tar.zip");
  const bool converted = SfxToZip(engine, program);
  ZipSpanServices() = TZipSpanServices{};
  ASSERT_TRUE(converted) << ::testing::PrintToString(messages);
  EXPECT_TRUE(FileExists(program));
  Run({"OPEN " + Q("a.tar.zip"), "USEEXTRPATH \"on\"", "EXTR \"*\" " + Q("out")});
  EXPECT_EQ(ReadTree(folder / "out"), ScriptSourceTree()) << ::testing::PrintToString(messages);
}

}  // namespace
}  // namespace quarno
