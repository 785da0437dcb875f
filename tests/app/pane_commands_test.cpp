// The panes' mouse commands through the real window: opening from the
// file-system list, opening a member by double-click, leaving archive mode
// from the tree, and dragging members out to a drop target.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>

#include "app/windows/web_address.hpp"
#include "app/command_launcher.hpp"
#include "app/member_drag.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "engine/ark_dir.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/scripted_drag.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::OpenedFiles;
using testing::ReadFile;

TEST(DragEntries, OfferTopFoldersOnce) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> entries;
  } cases[] = {
      {{"a.txt"}, {"/t/a.txt"}},
      {{"docs\\a.txt", "docs\\b.txt"}, {"/t/docs"}},
      {{"docs\\sub\\a.txt", "b.txt", "docs\\c.txt", "img\\p.png"}, {"/t/docs", "/t/b.txt", "/t/img"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DragEntries("/t/", c.names), c.entries);
}

// A drag of two members of one folder, with paths restored, offers that
// folder once; the members are extracted into it when the target takes them.
TEST_F(MainFormTest, DraggingMembersOutExtractsThemOnDrop) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "drag.zip", {{"docs/a.txt", "A"}, {"docs/b.txt", "B"}, {"c.txt", "C"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  testing::ScriptedDrag drag;

  window.ArkListView1()->clearSelection();
  EXPECT_EQ(DragMembersOut(window, true), drCancelled);  // nothing selected
  EXPECT_EQ(drag.drags, 0);

  for (const char* name : {"a.txt", "b.txt"}) window.ArkListView1()->SetRowSelected(Row(window, name), true);
  drag.answer = Qt::CopyAction;
  EXPECT_EQ(DragMembersOut(window, true), drCopied);
  EXPECT_EQ(drag.allowed, Qt::DropActions(Qt::CopyAction));
  EXPECT_FALSE(drag.picture_size.isEmpty());  // the selected rows go with the cursor
  const std::string folder = window.ArkDir1().ExtractTo();
  EXPECT_NE(drag.list.find("/docs"), std::string::npos) << drag.list;
  EXPECT_EQ(drag.list.find("a.txt"), std::string::npos) << drag.list;
  EXPECT_EQ(ReadFile(folder + "docs/a.txt"), "A");
  EXPECT_EQ(ReadFile(folder + "docs/b.txt"), "B");
  EXPECT_FALSE(fs::exists(folder + "c.txt"));

  // Without restored paths each member is offered, and written, by its name.
  EXPECT_EQ(DragMembersOut(window, false), drCopied);
  const std::string flat = window.ArkDir1().ExtractTo();
  EXPECT_NE(flat, folder);
  EXPECT_NE(drag.list.find("a.txt"), std::string::npos) << drag.list;
  EXPECT_EQ(ReadFile(flat + "b.txt"), "B");
  EXPECT_EQ(window.ArkListView1()->RowCount(), 3);  // a copy leaves the list alone
}

// Double-clicks: an archive in the file-system list opens in the window (a
// self-extractor and other files go to the desktop's program); a member
// opens extracted; the archive tree's top node leaves archive mode.
TEST_F(MainFormTest, DoubleClicksOpenWhatTheyShould) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "backup.zip", {{"notes/read.me", "hello"}});
  ASSERT_FALSE(zip.empty());
  fs::copy_file(zip, work_ + "setup.exe");
  std::ofstream(work_ + "plain.txt") << "text";
  OpenedFiles opened;
  TMainForm window;
  window.show();

  EXPECT_TRUE(window.OpenFromFilePane(work_ + "setup.exe"));
  EXPECT_TRUE(window.OpenFromFilePane(work_ + "plain.txt"));
  EXPECT_FALSE(window.ArchiveMode());
  EXPECT_EQ(opened.files, (std::vector<std::string>{work_ + "setup.exe", work_ + "plain.txt"}));

  EXPECT_TRUE(window.OpenFromFilePane(zip));
  EXPECT_TRUE(window.ArchiveMode());
  ASSERT_EQ(window.ArkListView1()->RowCount(), 1);

  SelectOnly(window, "read.me");
  window.MemberDoubleClicked();
  ASSERT_EQ(opened.files.size(), 3u);
  EXPECT_EQ(fs::path(opened.files.back()).filename(), "read.me");
  EXPECT_EQ(opened.contents.back(), "hello");

  window.ArchiveTreeDoubleClicked(window.ARKTreeView1()->topLevelItem(0));
  EXPECT_FALSE(window.ArchiveMode());
  EXPECT_EQ(window.ArkDir1().ArchiveName(), zip);  // the engine keeps its lists
}

// The web-site and forum items open the maker's pages in the browser.
TEST_F(MainFormTest, HelpItemsOpenTheMakersPages) {
  OpenedFiles opened;
  TMainForm window;
  window.show();
  window.MainMenu().Item("WebSiteMenuItem")->trigger();
  window.MainMenu().Item("ForumMenuItem")->trigger();
  EXPECT_EQ(opened.files, (std::vector<std::string>{kWebSiteAddress, std::string(kWebSiteAddress) + "forum/"}));
}

}  // namespace
}  // namespace quarno
