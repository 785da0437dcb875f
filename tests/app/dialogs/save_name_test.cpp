/*
 * Checks how a typed save name gets its extension from the chosen filter entry, the request's
 * default and an optional rule for which endings name a type, and how the filter string is taken
 * apart.
 */
#include "app/dialogs/save_name.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

// Captions and patterns alternate between the bars, and entries count from 0 in such pairs: entry
// 1 has two patterns, of which the first supplies ".tgz".
constexpr const char* kFilter = "ZIP Archive (*.zip)|*.zip|TGZ Archive (*.tgz;*.tar.gz)|*.tgz;*.tar.gz|All files|*";

TEST(SaveName, TheChosenTypesExtensionGoesWhereTheNameSaysNoType) {
  const FileDialogRequest any{FileDialogKind::kSave, "Save", kFilter, ".zip"};
  FileDialogRequest archives = any;
  // With this rule ".2024" names no type, so "/d/backup.2024" gains ".tgz", whereas the request
  // without a rule leaves "/d/notes.v2" alone.
  archives.names_type = [](const std::string& extension) { return extension == ".zip" || extension == ".gz"; };
  const struct {
    const FileDialogRequest* request;
    const char* typed;
    int chosen;
    const char* saved;
  } cases[] = {
      {&any, "/d/tjtgz", 1, "/d/tjtgz.tgz"},
      {&any, "/d/tjtgz.", 1, "/d/tjtgz.tgz"},
      {&any, "/d/notes.v2", 1, "/d/notes.v2"},  // any ending says a type here
      {&any, "/d.x/plain", 0, "/d.x/plain.zip"},
      {&any, "/d/plain", 2, "/d/plain.zip"},    // "All files" names none: the default
      {&any, "/d/plain", -1, "/d/plain.zip"},
      {&archives, "/d/x.zip", 1, "/d/x.zip"},
      {&archives, "/d/x.tar.gz", 0, "/d/x.tar.gz"},
      {&archives, "/d/backup.2024", 1, "/d/backup.2024.tgz"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedName(*c.request, c.typed, c.chosen), c.saved) << c.typed;

  // A name to open is returned as typed, even with an entry chosen.
  FileDialogRequest open = any;
  open.kind = FileDialogKind::kOpen;
  EXPECT_EQ(SavedName(open, "/d/tjtgz", 1), "/d/tjtgz");
  // The extension is matched without regard to case.
  EXPECT_EQ(FilterEntryOf(kFilter, ".TGZ"), 1);
  EXPECT_EQ(FilterEntryOf(kFilter, ".rar"), -1);
  EXPECT_EQ(FilterExtensions(kFilter), (std::vector<std::string>{".zip", ".tgz", ""}));
}

}  // namespace
}  // namespace quarno
