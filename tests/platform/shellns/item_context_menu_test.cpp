/*
 * Covers the menu shown for files, for folders and for the empty background, from the list of
 * verbs to the effect of invoking them. A menu is built from a folder and the selected paths; copy
 * and cut put those paths on the clipboard, and paste in a different menu object takes them from
 * there. That makes the clipboard shared state, and the order of the cut, copy and paste calls
 * matters. The last test checks the text form in which copied files travel to and from other
 * programs.
 */
#include "platform/shellns/item_context_menu.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QMenu>

#include "platform/base/message_box.hpp"
#include "platform/base/trash.hpp"
#include "platform/ole/clipboard.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/file_list_data_object.hpp"
#include "platform/shellns/folder_drop_target.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// Looks at the link itself, so a link with a missing target still exists.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Returns the verbs in menu order. Command strings are looked up by offset from 0, while the
// actions carry 100 plus that offset, so with six verbs the ids run from 100 to 105 and offset 6
// yields an empty string.
std::vector<std::string> Verbs(ItemContextMenu& menu) {
  QMenu qmenu;
  int count = menu.QueryContextMenu(qmenu, 100);
  std::vector<std::string> verbs;
  for (int i = 0; i < count; ++i) verbs.push_back(menu.GetCommandString(i));
  EXPECT_EQ(menu.GetCommandString(count), "");
  int ids = 0;
  for (QAction* action : qmenu.actions()) {
    // Separators carry no command id and must not use one up, or each id after them would point at
    // the wrong verb.
    if (!action->isSeparator()) EXPECT_EQ(action->data().toInt(), 100 + ids++);
  }
  return verbs;
}

TEST(ItemContextMenu, VerbsForItemsAndForTheBackground) {
  ShellSandbox box;
  std::string file = box.Write("/vol/a.txt", "a");
  std::string dir = box.MakeDir("/vol/d");
  // The selection decides the verbs: paste needs exactly one folder or the background, rename
  // exactly one item, and the background offers neither open nor the clipboard verbs that need a
  // selection.
  ItemContextMenu one(box.Root() + "/vol", {file});
  EXPECT_EQ(Verbs(one), (std::vector<std::string>{"open", "cut", "copy", "delete", "rename", "properties"}));
  ItemContextMenu folder(box.Root() + "/vol", {dir});
  EXPECT_EQ(Verbs(folder), (std::vector<std::string>{"open", "cut", "copy", "paste", "delete", "rename", "properties"}));
  ItemContextMenu two(box.Root() + "/vol", {file, dir});
  EXPECT_EQ(Verbs(two), (std::vector<std::string>{"open", "cut", "copy", "delete", "properties"}));
  ItemContextMenu background(box.Root() + "/vol", {});
  EXPECT_EQ(Verbs(background), (std::vector<std::string>{"paste", "properties"}));

  std::vector<std::string> shown, opened;
  // These callbacks replace the real property sheet and program launch, so the test sees which
  // paths would be used without starting a program.
  one.ShowProperties = [&](const std::vector<std::string>& p) { shown = p; };
  one.Opener = [&](const std::string& p) {
    opened.push_back(p);
    return true;
  };
  int renames = 0;
  one.OnRename = [&] { ++renames; };
  EXPECT_TRUE(one.InvokeCommand("properties"));
  EXPECT_TRUE(one.InvokeCommand("open"));
  EXPECT_TRUE(one.InvokeCommand("rename"));
  EXPECT_EQ(shown, std::vector<std::string>{file});
  EXPECT_EQ(opened, std::vector<std::string>{file});
  EXPECT_EQ(renames, 1);
  // An unknown verb is refused and leaves an explanation in LastError, where callers find the text
  // to show.
  EXPECT_FALSE(one.InvokeCommand("format-disk"));
  EXPECT_FALSE(one.LastError.empty());
}

TEST(ItemContextMenu, FoldersHandOutTheirItemsObjects) {
  ShellSandbox box;
  box.Write("/vol/a.txt", "a");
  box.MakeDir("/vol/d");
  auto folder = ShellFolder::Bind(PidlPtr(IDListFromPath(box.Root() + "/vol")).get());
  PidlPtr a, d;
  ASSERT_TRUE(folder->ParseDisplayName("a.txt", a));
  ASSERT_TRUE(folder->ParseDisplayName("d", d));
  // The folder takes plain pointers to items relative to itself; a and d keep ownership and have
  // to outlive the calls.
  std::unique_ptr<ItemContextMenu> menu = folder->GetContextMenu({a.get()});
  EXPECT_EQ(Verbs(*menu).front(), "open");
  EXPECT_FALSE(folder->GetDropTarget(a.get()));  // a file takes no drops
  // The cast to the concrete type is needed to ask which folder a drop would go to.
  auto target = std::dynamic_pointer_cast<FolderDropTarget>(folder->GetDropTarget(d.get()));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Folder(), box.Root() + "/vol/d");
  EXPECT_EQ(DroppedPaths(folder->GetDataObject({a.get(), d.get()})),
            (std::vector<std::string>{box.Root() + "/vol/a.txt", box.Root() + "/vol/d"}));
  // The Trash entry is virtual and has no path, so there is no file list to hand out and the
  // result is null. The temporary PidlPtr lives until the whole expression has been evaluated.
  EXPECT_FALSE(ShellFolder::Desktop()->GetDataObject({PidlPtr(MakeVirtualItem(VirtualFolder::kTrash)).get()}));
}

TEST(ItemContextMenu, CopyCutPasteAndDelete) {
  ShellSandbox box;
  std::string a = box.Write("/vol/a.txt", "a");
  std::string b = box.Write("/vol/b.txt", "b");
  std::string out = box.MakeDir("/vol/out");
  ItemContextMenu copy(box.Root() + "/vol", {a});
  ASSERT_TRUE(copy.InvokeCommand("copy"));
  ItemContextMenu paste_here(out, {});
  ASSERT_TRUE(paste_here.InvokeCommand("paste"));
  EXPECT_EQ(ShellSandbox::Read(out + "/a.txt"), "a");
  EXPECT_TRUE(Exists(a));

  ItemContextMenu cut(box.Root() + "/vol", {b});
  ASSERT_TRUE(cut.InvokeCommand("cut"));
  // With one folder selected, paste goes into that folder and not into the one the menu was opened
  // in; with no selection, as in paste_here, it goes into the menu's own folder.
  ItemContextMenu into_folder(box.Root() + "/vol", {out});  // pasted into the selected folder
  ASSERT_TRUE(into_folder.InvokeCommand("paste"));
  EXPECT_EQ(ShellSandbox::Read(out + "/b.txt"), "b");
  EXPECT_FALSE(Exists(b));
  // A paste after cut uses up the clipboard content, because the sources are no longer where the
  // list says.
  EXPECT_FALSE(paste_here.InvokeCommand("paste"));  // the cut files went once

  // The box must exist before the delete, which asks for confirmation and then moves the file to
  // the home trash.
  ScopedScriptedMessageBox boxes;
  boxes.Answer(IDYES);
  ItemContextMenu remove(out, {out + "/a.txt"});
  ASSERT_TRUE(remove.InvokeCommand("delete"));
  EXPECT_FALSE(Exists(out + "/a.txt"));
  EXPECT_TRUE(Exists(HomeTrashFolder() + "/files/a.txt"));
}

TEST(CopiedFiles, TravelAsTheDesktopsCopiedFilesText) {
  std::uint32_t effect = 0;
  std::vector<std::string> paths;
  // The first line says "cut" or "copy" and each further line is one escaped URI. Lines are joined
  // by LF with none after the last.
  std::string text = ole::CopiedFilesText(ole::DROPEFFECT_MOVE, {"/a b", "/c"});
  EXPECT_EQ(text, "cut\nfile:///a%20b\nfile:///c");
  ASSERT_TRUE(ole::ParseCopiedFilesText(text, effect, paths));
  EXPECT_EQ(effect, ole::DROPEFFECT_MOVE);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a b", "/c"}));
  // "move" is not a word of this format, even though "cut" maps to DROPEFFECT_MOVE; an unknown
  // first line makes the whole text invalid.
  EXPECT_FALSE(ole::ParseCopiedFilesText("move\nfile:///x", effect, paths));

  // Our object as another program sees it, and back again.
  auto data = std::make_shared<FileListDataObject>(std::vector<std::string>{"/x/y"}, ole::DROPEFFECT_COPY);
  ole::DataObjectMime mime(data);
  EXPECT_TRUE(mime.formats().contains(ole::kCopiedFilesMime));
  EXPECT_EQ(mime.data(ole::kCopiedFilesMime).toStdString(), "copy\nfile:///x/y");
  // A plain QMimeData plays the part of another program's clipboard. It is declared before its
  // wrapper and so outlives it.
  QMimeData outside;
  outside.setData(ole::kCopiedFilesMime, "cut\nfile:///from/outside");
  std::shared_ptr<ole::IDataObject> wrapped = ole::WrapMimeData(&outside);
  EXPECT_EQ(DroppedPaths(wrapped), std::vector<std::string>{"/from/outside"});
  // The 0 passed in differs from the expected answer, so DROPEFFECT_MOVE can only have come from
  // the "cut" line.
  EXPECT_EQ(PreferredDropEffect(wrapped, 0), ole::DROPEFFECT_MOVE);
}

}  // namespace
}  // namespace quarno
