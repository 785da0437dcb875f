/*
 * Checks how commands are switched on and off, in two stages. CommandInputsFor turns an engine
 * with an archive name and an open flag into TCommandInputs, and ComputeCommandStates turns those
 * into the state of each command. The first test feeds hand-written inputs to the second stage
 * alone, so it needs no engine. The second runs one TArkDir through a list of names, checks the
 * inputs, and joins both stages for the closed case.
 */
#include "app/command_states.hpp"

#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"

namespace quarno {
namespace {

TEST(CommandStates, FollowsTheTableForEachCapability) {
  struct Row {
    const char* what;
    // The order is open, add, extract, delete, test, is_exe, the same as in the brace initializer
    // in the next test.
    TCommandInputs in;
    bool add, extract, del, sfx, test, zip_to_exe, exe_to_zip;
    // Follows is_exe alone: "cannot extract" still expects "UnSfx" although its sfx command is
    // off.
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
    // These four have no column of their own because they share the answer for extract.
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

// The inputs are what this build does to each kind of archive, the same
// answers the command-line jobs give; the ".EXE" test ignores case.
TEST(CommandStates, InputsAreWhatThisBuildDoesToEachKind) {
  TArkDir engine;
  const struct {
    const char* name;
    bool add, extract, del, test;
  } rows[] = {
      {"/x/a.zip", true, true, true, true},      {"/x/a.cab", true, true, false, true},
      {"/x/a.tar", true, true, true, true},      {"/x/a.tgz", true, true, true, true},
      {"/x/a.tbz", true, true, true, true},      {"/x/a.rs", true, true, false, false},
      {"/x/a.uue", true, true, false, false},    {"/x/a.lzh", true, true, true, true},
      {"/x/a.deb", false, true, false, true},    {"/x/a.Z", false, true, false, true},
      {"/x/SETUP.EXE", true, true, true, true},  {"/x/setup.exe", true, true, true, true},
      {"/x/a.unknown", false, false, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The name must be set before the inputs are asked for; the engine is reused, so each row
    // replaces the last name.
    engine.SetArchiveName(r.name);
    const TCommandInputs in = CommandInputsFor(engine, true);
    EXPECT_EQ(in.can_add, r.add);
    EXPECT_EQ(in.can_extract, r.extract);
    EXPECT_EQ(in.can_delete, r.del);
    EXPECT_EQ(in.can_test, r.test);
    EXPECT_EQ(in.is_exe, std::string(r.name).ends_with(".EXE") || std::string(r.name).ends_with(".exe"));
    const TCommandInputs closed = CommandInputsFor(engine, false);
    // Closed clears every capability but keeps is_exe, since the caption depends on it even
    // without an open archive.
    EXPECT_EQ(ComputeCommandStates(closed), ComputeCommandStates(TCommandInputs{false, false, false, false, false, closed.is_exe}));
  }
}

}  // namespace
}  // namespace quarno
