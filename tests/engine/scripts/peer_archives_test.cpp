// Conversion against the Debian archivers: archives made by zip and tar (with
// their folder entries) are converted by a script into every type a peer can
// read back, and the peer's extraction must give the original tree. A
// self-extractor turned back into a zip must pass unzip's own test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "engine/conversion.hpp"
#include "engine/script_interpreter.hpp"
#include "engine/spanning.hpp"
#include "formats/zip/zip_kit.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/string_list.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/engine/scripts/script_trees.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using testing::ReadTree;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::Tree;
using testing::WriteTree;
using testing::WriteFile;

const std::string kBin = QUARNO_BIN_DIR;

// The scripts' tree and a name without a dot, which the peers must carry too.
const Tree& SourceTree() {
  // Built on first use and then shared by the tests in this process, hence const.
  static const Tree tree = [] {
    Tree with_no_dot = testing::ScriptSourceTree();
    with_no_dot["other/NO_DOT"] = "a name without a dot";
    return with_no_dot;
  }();
  return tree;
}

ProcessResult Peer(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.working_folder = folder;
  // A peer that waits for input would otherwise hold up the whole run.
  options.timeout = std::chrono::seconds(60);
  return RunProcess(program, arguments, options);
}

// How a peer extracts an archive into a folder.
struct PeerReader {
  // Also picks the target type of a conversion and gives the test case its name.
  const char* extension;
  const char* program;
  std::vector<const char*> libraries;  // the back-end's stand-ins
};

const PeerReader kReaders[] = {
    {".zip", "unzip", {"zipdll.so", "unzdll.so"}},
    {".tar", "tar", {"tar32.so"}},
    {".tar.gz", "tar", {"tar32.so"}},
    {".tar.bz2", "tar", {"tar32.so"}},
    {".cab", "cabextract", {}},
};

// Gives the first reason why a type cannot be tested here, for use as the skip note, or "" when
// the back-end, the peer program and the libraries are all present.
std::string Missing(SupportType type, const PeerReader& reader) {
  if (!FindAdapter(type)) return std::string("no back-end for ") + reader.extension;
  if (FindProgram(reader.program).empty()) return std::string(reader.program) + " is not installed";
  for (const char* library : reader.libraries) {
    if (!FileExists(kBin + "/" + library)) return std::string(library) + " is not built";
  }
  return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The length is checked first because the subtraction is unsigned: for "a" and ".zip", 1 - 4
  // would wrap to a huge position.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Extracts the archive with its peer into out; "" when it went well.
std::string PeerExtract(const std::string& folder, const std::string& archive,
                        const std::string& out) {
  // tar -C needs a folder that already exists.
  ForceDirectories(out);
  ProcessResult result;
  if (EndsWith(archive, ".zip")) {
    result = Peer(folder, "unzip", {"-q", archive, "-d", out});
  } else if (EndsWith(archive, ".cab")) {
    result = Peer(folder, "cabextract", {"-q", "-d", out, archive});
  } else {
    // All the tar kinds come here: GNU tar finds out the compression by itself when it reads a
    // file.
    result = Peer(folder, "tar", {"-xf", archive, "-C", out});
  }
  return result.Succeeded() ? std::string() : result.standard_error + result.standard_output;
}

// The first number of the parameter indexes kSources, the second kReaders.
class PeerConversionTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  PeerConversionTest() {
    engine.ScriptShowLoadingLines = false;
    // The engine's messages are kept so that a failed check can print them.
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
    WriteTree(folder / "src/", SourceTree());
  }

  void Run(const std::vector<std::string>& script) {
    TStringList lines;
    for (const std::string& line : script) lines.Add(line);
    RunScript(engine, &lines);
  }

  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  TArkDir engine;
  std::vector<std::string> messages;
};

// The peers' own archives of "src": zip with its folder entries, GNU tar with
// its folder entries, compressed by gzip.
const char* const kSources[] = {".zip", ".tar.gz"};

TEST_P(PeerConversionTest, PeerArchiveConvertsIntoOneThePeerReadsBack) {
  const std::string from = kSources[GetParam().first];
  const PeerReader& to = kReaders[GetParam().second];
  const PeerReader& from_reader = from == ".zip" ? kReaders[0] : kReaders[2];
  const SupportType from_type = from == ".zip" ? _Zip : _Tgz;
  TArkDir probe;
  // The type is asked of the engine by a made-up name such as "x.tar.gz", so the table needs no
  // type column.
  const SupportType to_type = probe.GetArchiveType(std::string("x") + to.extension);
  // GTEST_SKIP returns from the function it stands in, so Missing only reports and the test body
  // skips.
  for (const std::string& missing : {Missing(from_type, from_reader), Missing(to_type, to)}) {
    if (!missing.empty()) GTEST_SKIP() << missing;
  }

  const std::string source = folder / ("peer" + from);
  // The peer runs inside src and packs ".", so member names do not start with "src/" and the
  // extracted tree can be compared directly. The archive itself lies outside src and is not packed
  // into itself.
  const ProcessResult made =
      from == ".zip" ? Peer(folder / "src", "zip", {"-q", "-r", source, "."})
                     : Peer(folder / "src", "tar", {"-czf", source, "."});
  ASSERT_TRUE(made.Succeeded()) << made.standard_error;

  const std::string target = folder / (std::string("converted") + to.extension);
  Run({"CONVERT \"" + source + "\" \"" + target + "\""});
  ASSERT_TRUE(FileExists(target)) << ::testing::PrintToString(messages);
  const std::string problem = PeerExtract(folder.Path(), target, folder / "out");
  ASSERT_EQ(problem, "") << ::testing::PrintToString(messages);
  // Whole trees are compared, so a lost, added or altered file fails, not only a missing one.
  EXPECT_EQ(ReadTree(folder / "out"), SourceTree()) << ::testing::PrintToString(messages);
  // The source is left as the peer made it.
  EXPECT_EQ(PeerExtract(folder.Path(), source, folder / "again"), "");
  EXPECT_EQ(ReadTree(folder / "again"), SourceTree());
}

std::vector<std::pair<int, int>> PeerPairs() {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < static_cast<int>(std::size(kSources)); ++a) {
    for (int b = 0; b < static_cast<int>(std::size(kReaders)); ++b) {
      // The std::string makes this compare the text; two plain char pointers would be compared by
      // address.
      if (std::string(kSources[a]) != kReaders[b].extension) pairs.emplace_back(a, b);
    }
  }
  return pairs;
}

// GoogleTest allows no dots in the names of parameter cases, so ".tar.gz" becomes "targz" and a
// case reads "zip_to_targz".
std::string CleanName(const char* extension) {
  std::string name;
  for (const char* p = extension; *p; ++p) {
    if (*p != '.') name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerConversionTest, ::testing::ValuesIn(PeerPairs()),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return CleanName(kSources[info.param.first]) + "_to_" +
                                  CleanName(kReaders[info.param.second].extension);
                         });

// A self-extractor made of a peer's tar.gz, turned back into a zip: unzip tests
// the zip and extracts the original tree from it.
TEST(PeerSelfExtractor, BackToAZipThatUnzipAccepts) {
  for (const char* needed : {"zipdll.so", "unzdll.so", "tar32.so", "ZIPSFX.BIN"}) {
    if (!FileExists(kBin + "/" + needed)) GTEST_SKIP() << needed << " is not built";
  }
  if (FindProgram("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  WriteTree(folder / "src/", SourceTree());
  ASSERT_TRUE(Peer(folder / "src", "tar", {"-czf", folder / "a.tgz", "."}).Succeeded());

  std::vector<std::string> messages;
  TArkDir engine;
  engine.OnCMessage = [&](TObject*, int, const std::string& text) { messages.push_back(text); };
  InstallArchiveToolServices();
  engine.SetArchiveName(folder / "a.tgz");
  engine.SfxOptions.OverwriteMode = 1;
  ASSERT_TRUE(engine.MakeSfx()) << ::testing::PrintToString(messages);
  // The program takes the archive's name with its extension replaced: a.tgz gives a.exe.
  ASSERT_TRUE(FileExists(folder / "a.exe")) << ::testing::PrintToString(messages);

  TZipSpanServices& calls = ZipSpanServices();
  // Each call gets a fresh kit, which reports through the engine that asked. The kit's result 0
  // means success and becomes true.
  calls.SfxToZip = [](TArkDir& e, const std::string& sfx) {
    TZipKit kit;
    kit.Unattended = true;
    kit.OnMessage = [&e](TZipKit*, int code, const std::string& text) { e.Message(text, code); };
    kit.SetZipFileName(sfx);
    return kit.SfxToZip() == 0;
  };
  // With any earlier a.zip removed, the one found below must come from the conversion.
  DeleteFile(folder / "a.zip");
  const bool converted = SfxToZip(engine, folder / "a.exe");
  // The services are shared by the whole process. They are reset before the assertion, because a
  // failed ASSERT leaves the test at once and later tests would inherit this callback.
  ZipSpanServices() = TZipSpanServices{};
  ASSERT_TRUE(converted) << ::testing::PrintToString(messages);
  ASSERT_TRUE(FileExists(folder / "a.zip")) << ::testing::PrintToString(messages);

  // unzip -t reads every member and checks it against its stored checksum, without writing files.
  const ProcessResult tested = Peer(folder.Path(), "unzip", {"-tq", folder / "a.zip"});
  EXPECT_TRUE(tested.Succeeded()) << tested.standard_output << tested.standard_error;
  EXPECT_EQ(PeerExtract(folder.Path(), folder / "a.zip", folder / "out"), "");
  EXPECT_EQ(ReadTree(folder / "out"), SourceTree()) << ::testing::PrintToString(messages);
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

// PASSWORD on a real zip: unzip opens the members with that password only, and
// a PASSWORD line without argument makes the next add plain again.
TEST(PeerPassword, ScriptPasswordEnciphersWhatUnzipOpensWithIt) {
  for (const char* needed : {"zipdll.so", "unzdll.so"}) {
    if (!FileExists(kBin + "/" + needed)) GTEST_SKIP() << needed << " is not built";
  }
  if (FindProgram("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  WriteFile(folder / "secret.txt", "only with the password");
  WriteFile(folder / "open.txt", "for everyone");
  std::vector<std::string> messages;
  TArkDir engine;
  engine.OnCMessage = [&](TObject*, int, const std::string& text) { messages.push_back(text); };
  TStringList lines;
  // The literals are wrapped in std::string because a braced list in a range-for needs one element
  // type. Each file has its own DOADD, so the first is packed while the password stands and the
  // second after it is cleared.
  for (const std::string& line :
       {"NEW \"" + folder / "a.zip" + "\"", std::string("PASSWORD \"s3cret word\""),
        "ADD \"" + folder / "secret.txt" + "\"", std::string("DOADD"), std::string("PASSWORD"),
        "ADD \"" + folder / "open.txt" + "\"", std::string("DOADD")}) {
    lines.Add(line);
  }
  RunScript(engine, &lines);
  // The bare PASSWORD line must also leave the engine's encryption switch off.
  EXPECT_FALSE(engine.AddUseEncrypt());

  const std::string archive = folder / "a.zip";
  auto unzip = [&](const std::vector<std::string>& arguments) {
    return Peer(folder.Path(), "unzip", arguments);
  };
  // With -p unzip writes only the member's bytes to standard output, so the text can be compared
  // exactly. Passing -P keeps it from asking for a password.
  ProcessResult result = unzip({"-P", "s3cret word", "-p", archive, "secret.txt"});
  EXPECT_TRUE(result.Succeeded()) << result.standard_error << ::testing::PrintToString(messages);
  EXPECT_EQ(result.standard_output, "only with the password");
  result = unzip({"-P", "wrong", "-p", archive, "secret.txt"});
  // Only the text is checked: a wrong password must not yield it, whatever status unzip ends with.
  EXPECT_NE(result.standard_output, "only with the password");
  // The member added after the password was cleared opens without one.
  result = unzip({"-P", "", "-p", archive, "open.txt"});
  EXPECT_TRUE(result.Succeeded()) << result.standard_error;
  EXPECT_EQ(result.standard_output, "for everyone");
}

}  // namespace
}  // namespace quarno
