// A file that grows or shrinks while an add reads it: every writing kind names it
// and the add fails, and no archive it leaves holds a member whose recorded size or
// check value is not its data's (the peers test what is there). The change is made
// from inside the add, deterministically: at the engine's first word of the file
// being read (its first progress report, or, for the block-sorting kind, which
// reports no progress while it adds, its log line of the file's first block).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/ark_dir.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::testing {
namespace {

// Big enough to be read in several pieces by every writer.
constexpr size_t kLogSize = 3 << 20;

struct Kind {
  std::string extension;
  std::string library;  // beside the tests; "" when built into the engine
  // A peer's check of the whole archive; empty when no peer reads the kind.
  std::vector<std::string> check;
};

const Kind kKinds[] = {
    {"zip", "zipdll.so", {"unzip", "-tq"}},
    {"tar", "tar32.so", {"bsdtar", "-tf"}},
    {"tgz", "tar32.so", {"bsdtar", "-tf"}},
    {"lzh", "unlha32.so", {"lha", "t"}},
    {"cab", "cabinet_writer.so", {"cabextract", "-t"}},
    {"rs", "", {}},
};

enum class Change { kGrow, kShrink };

bool Mentions(const std::string& text, const std::string& name) {
  return text.find(name) != std::string::npos;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

void Apply(Change change, const std::string& file) {
  if (change == Change::kGrow) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string more = NoiseBytes(100000, 99);
    ASSERT_EQ(::write(fd, more.data(), more.size()), ssize_t(more.size()));
    ::close(fd);
  } else {
    ASSERT_EQ(::truncate(file.c_str(), 1000), 0);
  }
}

class ChangedWhileAdded : public ::testing::Test {
 protected:
  // Adds big.log (beside other.txt already in the archive when `update`) and
  // changes it at the first word of its reading. Whether the change was made.
  bool AddChanging(EngineUnderTest& t, const std::string& archive, Change change) {
    const std::string log = folder_ / "big.log";
    WriteFile(log, NoiseBytes(kLogSize, 7));
    bool changed = false;
    const auto change_once = [&] {
      if (changed) return;
      changed = true;
      Apply(change, log);
    };
    // A report with a size: the file is open (some kinds report each file once
    // before they open it, with nothing done).
    t.engine.OnCProgress = [&](TObject*, const std::string& name, std::int64_t size,
                               std::int64_t) {
      if (Mentions(name, "big.log") && size > 0) change_once();
    };
    t.engine.OnCMessage = [&](TObject*, int code, const std::string& text) {
      t.messages.emplace_back(code, text);
      if (archive.ends_with(".rs") && Mentions(text, "Block 0 OK")) change_once();
    };
    if (FileExists(archive))
      t.Open(archive);
    else
      t.engine.NewArchive(archive);
    t.engine.AddFiles().Clear();
    t.engine.AddFiles().Add(log);
    t.engine.SetAddSubDir(false);
    t.engine.SetAddUsePath(false);
    added_ = t.engine.Add();
    t.engine.OnCProgress = nullptr;
    return changed;
  }

  ScratchFolder folder_;
  bool added_ = true;
};

TEST_F(ChangedWhileAdded, EveryWritingKindNamesTheFileAndFails) {
  WriteFile(folder_ / "other.txt", "there before");
  for (const Kind& kind : kKinds) {
    if (!kind.library.empty() && !FileExists(std::string(QUARNO_BIN_DIR) + "/" + kind.library))
      continue;
    for (const Change change : {Change::kGrow, Change::kShrink}) {
      for (const bool update : {false, true}) {
        const std::string label = kind.extension + (change == Change::kGrow ? " grown" : " cut") +
                                  (update ? " on update" : " on a new archive");
        SCOPED_TRACE(label);
        const std::string archive =
            folder_ / ("a" + std::to_string(int(change)) + std::to_string(int(update)) + "." +
                       kind.extension);
        if (update) {
          EngineUnderTest first;
          first.engine.NewArchive(archive);
          first.engine.AddFiles().Add(folder_ / "other.txt");
          ASSERT_TRUE(first.engine.Add()) << ::testing::PrintToString(first.messages);
        }
        EngineUnderTest t;
        ASSERT_TRUE(AddChanging(t, archive, change));
        EXPECT_FALSE(added_) << ::testing::PrintToString(t.messages);
        bool named = false;
        for (const auto& [code, text] : t.messages) {
          named = named || (Mentions(text, "big.log") &&
                            Mentions(Lower(text), "changed while it was added"));
        }
        EXPECT_TRUE(named) << ::testing::PrintToString(t.messages);
        // Whatever the archive holds now is whole by its own records.
        if (!kind.check.empty() && FileExists(archive) && HaveProgram(kind.check[0])) {
          std::vector<std::string> arguments(kind.check.begin() + 1, kind.check.end());
          arguments.push_back(archive);
          EXPECT_TRUE(RunTool(folder_.Path(), kind.check[0], arguments));
        }
        // And it extracts as it lists.
        if (FileExists(archive)) {
          EngineUnderTest check;
          check.Open(archive);
          check.engine.SelectAll();
          check.engine.SetExtractTo(folder_ / ("out-" + label));
          EXPECT_TRUE(check.engine.Extract()) << ::testing::PrintToString(check.messages);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarno::testing
