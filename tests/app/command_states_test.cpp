#include "app/command_states.hpp"

#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"

namespace quarno {
namespace {

TEST(CommandStates, FollowsTheTableForEachCapability) {
  struct Row {
    const char* what;
    TCommandInputs in;
    bool add, extract, del, sfx, test, zip_to_exe, exe_to_zip;
    const char* sfx_caption;
  };
  const Row rows[] = {
      {"closed", {false, true, true, true, true, false}, false, false, false, false, false, false, false, "Sfx"},
      {"full zip", {true, true, true, true, true, false}, true, true, true, true, true, true, false, "Sfx"},
      {"read-only kind", {true, false, true, false, true, false}, false, true, false, true, true, true, false, "Sfx"},
      {"untestable", {true, true, true, true, false, false}, true, true, true, true, false, true, false, "Sfx"},
      {"self-extractor", {true, false, true, false, true, true}, false, true, false, true, true, false, true, "UnSfx"},
      {"cannot extract", {true, true, false, true, false, true}, true, false, true, false, false, false, false, "UnSfx"},
  };
  for (const Row& r : rows) {
    const TCommandStates s = ComputeCommandStates(r.in);
    SCOPED_TRACE(r.what);
    EXPECT_EQ(s.archive_mode, r.in.open);
    EXPECT_EQ(s.open_only, r.in.open);
    EXPECT_EQ(s.closed_only, !r.in.open);
    EXPECT_EQ(s.file_items_visible, !r.in.open);
    EXPECT_EQ(s.archive_items_visible, r.in.open);
    EXPECT_EQ(s.add, r.add);
    EXPECT_EQ(s.extract, r.extract);
    EXPECT_EQ(s.del, r.del);
    EXPECT_EQ(s.sfx, r.sfx);
    EXPECT_EQ(s.convert, r.extract);
    EXPECT_EQ(s.run, r.extract);
    EXPECT_EQ(s.checkout, r.extract);
    EXPECT_EQ(s.scan, r.extract);
    EXPECT_EQ(s.test, r.test);
    EXPECT_EQ(s.zip_to_exe, r.zip_to_exe);
    EXPECT_EQ(s.exe_to_zip, r.exe_to_zip);
    EXPECT_EQ(s.sfx_caption, r.sfx_caption);
    EXPECT_EQ(s.close, r.in.open);
    EXPECT_EQ(s.install, r.in.open);
    EXPECT_EQ(s.mail, r.in.open);
  }
}

// The inputs come from the engine's capability table for the archive's type,
// and the ".EXE" test ignores case.
TEST(CommandStates, InputsComeFromTheEngineForEachArchiveType) {
  TArkDir engine;
  for (const char* name : {"/x/a.zip", "/x/a.cab", "/x/a.tar", "/x/a.lzh", "/x/a.rs",
                           "/x/SETUP.EXE", "/x/setup.exe", "/x/a.uue", "/x/a.unknown"}) {
    SCOPED_TRACE(name);
    engine.SetArchiveName(name);
    const SupportType type = engine.GetArchiveType(name);
    const TCommandInputs in = CommandInputsFor(engine, true);
    EXPECT_EQ(in.can_add, engine.CanDoOperation(type, _Add));
    EXPECT_EQ(in.can_extract, engine.CanDoOperation(type, _Extract));
    EXPECT_EQ(in.can_delete, engine.CanDoOperation(type, _Delete));
    EXPECT_EQ(in.can_test, engine.CanDoOperation(type, _Test));
    EXPECT_EQ(in.is_exe, std::string(name).ends_with(".EXE") || std::string(name).ends_with(".exe"));
    const TCommandInputs closed = CommandInputsFor(engine, false);
    EXPECT_EQ(ComputeCommandStates(closed), ComputeCommandStates(TCommandInputs{false, false, false, false, false, closed.is_exe}));
  }
}

}  // namespace
}  // namespace quarno
