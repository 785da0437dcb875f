// Against the programs installed here: archives made by `arc` extract byte for
// byte, `nomarch` lists the same members, and `nomarch` reads the fixtures our
// tests build for the methods `arc` no longer writes (nomarch has no method 7;
// that one is checked against our own encoder only). Each test is skipped
// when its program is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/arc/arc_extractor.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "tests/formats/arc/arc_test_support.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Draws a fixed vocabulary of words of 2 to 7 letters (rng() % 6 gives 0 to 5, plus 2), then
// strings random picks together. A small vocabulary repeats itself often, which gives the
// string-table methods something to pack; the seed keeps the text the same from run to run.
std::string Words(size_t size, unsigned seed, int vocabulary) {
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < vocabulary; ++i) {
    std::string w;
    for (int n = 2 + static_cast<int>(rng() % 6); n > 0; --n)
      w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  std::string out;
  while (out.size() < size) out += words[rng() % words.size()] + (rng() % 11 ? " " : "\r\n");
  // The loop stops at the first word that reaches or passes `size`, so the tail is cut to the
  // exact length, even in the middle of a word or between "\r" and "\n".
  out.resize(size);
  return out;
}

// An empty alphabet means that any of the 256 byte values may occur; otherwise each byte is picked
// from the alphabet, and a character listed twice comes up twice as often.
std::string Random(size_t size, unsigned seed, const std::string& alphabet = {}) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out)
    c = alphabet.empty() ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
  return out;
}

// Member name -> method number, from nomarch's verbose listing.
std::map<std::string, int> NomarchMethods(const std::string& archive) {
  ProcessResult r = RunProcess("nomarch", {"-lvU", archive});
  EXPECT_TRUE(r.Succeeded()) << r.standard_error;
  std::map<std::string, int> methods;
  std::istringstream lines(r.standard_output);
  std::string name;
  int method = 0;
  // Takes the first two fields of a row and drops the rest. Reading ends at the first row whose
  // second field is no number, and a name containing a blank would break the parse.
  while (lines >> name >> method) {
    methods[name] = method;
    lines.ignore(1 << 20, '\n');
  }
  return methods;
}

// Folders are listed too, so a stray subfolder makes a comparison with the expected names fail. A
// search that finds nothing gives an empty set, and FindClose is called only after a FindFirst
// that succeeded.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  TSearchRec rec;
  if (FindFirst(JoinPath(folder, "*"), faAnyFile, rec) == 0) {
    do {
      if (rec.Name != "." && rec.Name != "..") names.insert(rec.Name);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
  return names;
}

class ArcInterop : public ::testing::Test {
 protected:
  // Must stay declared before `work_`, whose initializer reads it: members are initialized in
  // declaration order.
  testing::ScratchFolder scratch_{"arc-interop-"};
  std::string work_ = scratch_.Path();
};

TEST_F(ArcInterop, ArchivesOfTheArcProgramExtractByteExact) {
  if (FindProgram("arc").empty() || FindProgram("nomarch").empty())
    GTEST_SKIP() << "arc or nomarch is not installed";
  const std::string source = JoinPath(work_, "source");
  const std::string target = JoinPath(work_, "target");
  ForceDirectories(source);
  ForceDirectories(target);

  // Contents that make arc choose each method it writes.
  struct Input {
    std::string name;
    std::string data;
    std::string archive;  // which archive it goes into
    int method;           // what arc is expected to choose
  };
  // Two long runs, one lone 0x90 and a pair of them. 0x90 marks a run in the packed form, so it
  // has to be escaped: by the rules of RunLengthEncode these 303 bytes become 3 + 2 + 3 + 4 = 12.
  std::string runs = std::string(200, 'A') + "\x90" + std::string(100, 'B') + "\x90\x90";
  // The second half uses another vocabulary, so strings learned from the first 300000 bytes stop
  // matching well halfway through.
  std::string shifting = Words(300000, 7, 200) + Words(300000, 8, 200);
  const std::vector<Input> inputs = {
      {"RANDOM.BIN", Random(5000, 1), "crunch.arc", 2},
      {"EMPTY.TXT", "", "crunch.arc", 2},
      {"RUNS.BIN", runs, "crunch.arc", 3},
      {"SQUEEZE.BIN", Random(4000, 2, "abcdefghijklmnop"), "crunch.arc", 4},
      {"TEXT.TXT", Words(50000, 3, 300), "crunch.arc", 8},
      {"SHIFT.TXT", shifting, "crunch.arc", 8},  // long enough for the table to clear
      {"MARKERS.BIN", Random(60000, 4, "\x90\x90\x41\x00"), "crunch.arc", 8},
      {"STORED.TXT", Words(3000, 5, 50), "stored.arc", 2},
      {"SQUASH.TXT", Words(50000, 6, 300), "squash.arc", 9},
      {"SHIFT9.TXT", shifting, "squash.arc", 9},
  };
  std::map<std::string, std::vector<std::string>> archives;
  for (const Input& in : inputs) {
    WriteFile(JoinPath(source, in.name), in.data);
    archives[in.archive].push_back(in.name);
  }
  const std::map<std::string, std::string> switches = {
      {"crunch.arc", "anw"}, {"stored.arc", "anws"}, {"squash.arc", "anwq"}};
  // Both maps are keyed by archive name; `at` throws if an input names an archive that has no
  // switches here.
  for (const auto& [archive, names] : archives) {
    std::vector<std::string> args = {switches.at(archive), archive};
    args.insert(args.end(), names.begin(), names.end());
    ProcessOptions options;
    // Running inside `source` lets the bare names on the command line find the inputs and puts the
    // archive beside them.
    options.working_folder = source;
    ProcessResult made = RunProcess("arc", args, options);
    ASSERT_TRUE(made.Succeeded()) << made.standard_output << made.standard_error;
  }

  std::set<int> methods_seen;
  // Has to outlive all the extractions, because the last check reads the questions gathered on the
  // way.
  ScopedScriptedMessageBox boxes;
  for (const auto& [archive, names] : archives) {
    const std::string path = JoinPath(source, archive);
    const std::map<std::string, int> listed = NomarchMethods(path);
    // One folder for each archive, such as crunch.arc.d, so that FilesIn sees the members of this
    // archive alone.
    const std::string folder = JoinPath(target, archive + ".d");
    ForceDirectories(folder);
    TArcExtractor extractor;
    extractor.SetArcFileName(path);
    extractor.SetOutputFolder(folder);
    ArcExtractSummary summary = extractor.ExtractArcArchive();
    EXPECT_TRUE(summary.AllGood()) << archive;
    // nomarch lists exactly the members we wrote.
    std::set<std::string> listed_names;
    for (const auto& [name, method] : listed) listed_names.insert(name);
    EXPECT_EQ(FilesIn(folder), listed_names) << archive;
    for (const Input& in : inputs) {
      if (in.archive != archive) continue;
      // `at` would throw for a member missing from the listing; -1 equals no method, so the check
      // fails with the name instead. The same -1 in `methods_seen` also upsets the final
      // comparison.
      EXPECT_EQ(listed.count(in.name) ? listed.at(in.name) : -1, in.method) << in.name;
      methods_seen.insert(listed.count(in.name) ? listed.at(in.name) : -1);
      EXPECT_EQ(ReadFile(JoinPath(folder, in.name)), in.data) << in.name;
    }
  }
  EXPECT_EQ(methods_seen, (std::set<int>{2, 3, 4, 8, 9}));
  EXPECT_TRUE(boxes.Questions().empty());
}

TEST_F(ArcInterop, NomarchReadsOurFixturesOfTheOlderMethods) {
  if (FindProgram("nomarch").empty()) GTEST_SKIP() << "nomarch is not installed";
  using arc_test::Crunch;
  using arc_test::CrunchHash;
  using arc_test::RunLengthEncode;
  // Enough different strings to fill the crunch table, so slot chains and
  // probing are exercised.
  const std::string text = Words(150000, 9, 2000);
  // Each of the 2000 markers is escaped singly as 0x90 0, never joined into a run, so that stretch
  // grows to 4000 bytes when run-length encoded. The "end" behind it shows that the decoder
  // returns to plain bytes.
  const std::string binary = Random(30000, 10) + std::string(2000, '\x90') + "end";
  struct Fixture {
    int method;
    std::string data;
    std::string packed;
  };
  // Method 5 crunches the data as it is, while method 6 run-length encodes it first and crunches
  // the result.
  const std::vector<Fixture> fixtures = {
      {1, binary, binary},
      {3, binary, RunLengthEncode(binary)},
      {5, text, Crunch(text, CrunchHash::kMidSquare)},
      {5, binary, Crunch(binary, CrunchHash::kMidSquare)},
      {6, text, Crunch(RunLengthEncode(text), CrunchHash::kMidSquare)},
  };
  for (const Fixture& f : fixtures) {
    // Both method 5 fixtures share m5.arc. That works because each one is written, printed and
    // tested before the next overwrites it.
    const std::string path = JoinPath(work_, "m" + std::to_string(f.method) + ".arc");
    WriteFile(path, arc_test::Archive({{"DATA.BIN", f.method, f.packed, f.data}}));
    ProcessResult printed = RunProcess("nomarch", {"-p", path});
    EXPECT_TRUE(printed.Succeeded()) << f.method << printed.standard_error;
    // Compared inside EXPECT_TRUE, so a mismatch reports the method number rather than dumping up
    // to 150000 bytes.
    EXPECT_TRUE(printed.standard_output == f.data) << "method " << f.method;
    ProcessResult tested = RunProcess("nomarch", {"-t", path});
    // The verdict is taken from the printed "ok"; the exit status of this run is not looked at.
    EXPECT_NE(tested.standard_output.find("ok"), std::string::npos) << tested.standard_output;
  }
}

}  // namespace
}  // namespace quarno
