/*
 * Tests the shell's data object, its drop source, some drag helpers and the drop target of a
 * folder, without a running drag. Items are built as a parent identifier list plus child lists and
 * then requested as an item array, a file list and text. The array is checked at fixed byte
 * offsets and through its parser, which is also fed damaged arrays. The folder target gets such
 * data objects together with key states, and the test then looks at the real files in a sandbox.
 */
#include "shell/shell_drag_source.hpp"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QListWidget>
#include <QScrollBar>
#include <sys/stat.h>

#include "platform/ole/drag_drop.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/folder_drop_target.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using namespace ole;
using testing::ShellSandbox;

// Puts four bytes together, lowest first, so the layout is checked without the parser under test.
// The caller must make sure that at + 3 lies inside the block.
std::uint32_t Read32(const GlobalMemory& block, size_t at) {
  return block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) | (block[at + 3] << 24);
}

TEST(TShellDataObject, OffersTheItemArrayFilesAndText) {
  ShellSandbox box;
  box.MakeDir("/vol/docs");
  box.Write("/vol/a.txt", "a");
  PidlPtr parent(IDListFromPath(box.Root() + "/vol"));
  PidlPtr folder(MakeEntryItem("docs")), file(MakeEntryItem("a.txt"));
  PidlPtr trash(MakeVirtualItem(VirtualFolder::kTrash));  // no path: array only
  auto data = std::make_shared<TShellDataObject>(parent.get(),
                                                 std::vector<PCItemIDList>{folder.get(), file.get(), trash.get()});
  STGMEDIUM medium;
  ASSERT_EQ(data->GetData({CF_IDLIST()}, medium), S_OK);
  // A reference into the medium, so the array has to be examined before the next GetData fills the
  // same medium again.
  const GlobalMemory& array = *medium.hGlobal;
  size_t parent_size = ILGetSize(parent.get());
  EXPECT_EQ(Read32(array, 0), 3u);
  EXPECT_EQ(Read32(array, 4), 20u);  // right after the count and four offsets
  EXPECT_EQ(Read32(array, 8), 20u + parent_size);
  // The total is exactly the header and the four lists, so there is no padding between or after
  // them.
  EXPECT_EQ(array.size(), 20u + parent_size + ILGetSize(folder.get()) + ILGetSize(file.get()) + ILGetSize(trash.get()));
  PidlPtr read_parent;
  std::vector<PidlPtr> read_children;
  ASSERT_TRUE(ParseIDListArray(array.data(), array.size(), read_parent, read_children));
  EXPECT_TRUE(ILIsSameBytes(read_parent.get(), parent.get()));
  ASSERT_EQ(read_children.size(), 3u);

  ASSERT_EQ(data->GetData({CF_HDROP}, medium), S_OK);
  std::vector<std::string> paths;
  ASSERT_TRUE(ParseFileDropBlock(medium.hGlobal->data(), medium.hGlobal->size(), paths));
  EXPECT_EQ(paths, (std::vector<std::string>{box.Root() + "/vol/docs", box.Root() + "/vol/a.txt"}));
  ASSERT_EQ(data->GetData({CF_TEXT}, medium), S_OK);
  // The string is built from a bare pointer, so this also relies on the NUL at the end of the
  // block. Each path is followed by a line break, the last one included.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(medium.hGlobal->data())),
            box.Root() + "/vol/docs\r\n" + box.Root() + "/vol/a.txt\r\n");

  // The error tells the cases apart: a known format on an unsupported medium gives DV_E_TYMED,
  // while an unknown format or an aspect other than content gives DV_E_FORMATETC.
  FORMATETC stream{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(data->QueryGetData(stream), DV_E_TYMED);
  EXPECT_EQ(data->QueryGetData({CF_FILECONTENTS()}), DV_E_FORMATETC);
  FORMATETC icon{CF_HDROP, nullptr, 4, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(icon), DV_E_FORMATETC);
  std::shared_ptr<IEnumFORMATETC> formats;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, formats), E_NOTIMPL);
  EXPECT_FALSE(formats);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats), S_OK);
  FORMATETC all[3];
  std::uint32_t got = 0;
  EXPECT_EQ(formats->Next(3, all, &got), S_OK);
  EXPECT_EQ(all[0].cfFormat, CF_IDLIST());
  EXPECT_EQ(all[1].cfFormat, CF_HDROP);
  EXPECT_EQ(all[2].cfFormat, CF_TEXT);
  EXPECT_EQ(data->DAdvise(), OLE_E_ADVISENOTSUPPORTED);

  // The trash can be neither copied, moved nor linked, so with it among the
  // items no right is shared; files alone have all three.
  EXPECT_EQ(GetDataObjectEffects(data), 0u);
  auto files_only = std::make_shared<TShellDataObject>(parent.get(), std::vector<PCItemIDList>{file.get()});
  // 7 is copy 1, move 2 and link 4 together.
  EXPECT_EQ(GetDataObjectEffects(files_only), 7u);
}

TEST(TShellDataObject, MalformedItemArraysAreRefused) {
  PidlPtr parent(IDListFromPath("/x"));
  PidlPtr child(MakeEntryItem("y"));
  std::vector<std::uint8_t> good = MakeIDListArray(parent.get(), {child.get()});
  PidlPtr p;
  std::vector<PidlPtr> c;
  // This good parse also fills p and c, so the later checks that c is empty show that a failed
  // parse clears old results.
  ASSERT_TRUE(ParseIDListArray(good.data(), good.size(), p, c));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // With one child the block begins with the count in bytes 0 to 3, the parent's offset in 4 to 7
  // and the child's in 8 to 11. Setting byte 3 to 0x7F makes the count 0x7F000001, and setting
  // bytes 8 and 9 moves the child to 65535. Dropping the final byte damages the zero pair that
  // ends the child's list.
  auto huge_count = good;
  huge_count[3] = 0x7F;
  auto offset_out = good;
  offset_out[8] = 0xFF;
  offset_out[9] = 0xFF;
  auto cut = std::vector<std::uint8_t>(good.begin(), good.end() - 1);
  for (const Case& k : {Case{"count larger than the block", huge_count}, Case{"offset outside", offset_out},
                        Case{"last list cut", cut}, Case{"too short", {1, 0, 0}}}) {
    EXPECT_FALSE(ParseIDListArray(k.bytes.data(), k.bytes.size(), p, c)) << k.what;
    EXPECT_TRUE(c.empty()) << k.what;
  }
}

TEST(TShellDropSource, FollowsItsOwnButton) {
  struct Case {
    int button;
    bool escape;
    std::uint32_t keys;
    HRESULT answer;
  };
  // Button 0 is the left, 1 the right and 2 the middle one. While the source's own button is held,
  // a second mouse button cancels, but Ctrl does not. Once its own button is up the answer is a
  // drop, even with another one down: button 1 with only the left held drops.
  for (const Case& c : {Case{0, false, MK_LBUTTON, S_OK}, Case{0, false, 0, DRAGDROP_S_DROP},
                        Case{0, false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
                        Case{0, true, MK_LBUTTON, DRAGDROP_S_CANCEL},
                        Case{0, false, MK_LBUTTON | MK_CONTROL, S_OK}, Case{1, false, MK_RBUTTON, S_OK},
                        Case{1, false, MK_LBUTTON, DRAGDROP_S_DROP}, Case{2, false, MK_MBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL}}) {
    TShellDropSource source(c.button);
    EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.answer) << c.button << " " << c.keys;
    EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  }
}

TEST(ShellDragHelpers, SplitBindAndAutoScroll) {
  ShellSandbox box;
  PidlPtr pidl(IDListFromPath(box.Root() + "/vol"));
  PidlPtr parent, last;
  SplitIDList(pidl.get(), parent, last);
  PidlPtr joined(ConcatIDLists(parent.get(), last.get()));
  EXPECT_TRUE(ILIsSameBytes(joined.get(), pidl.get()));
  ShellFolderPtr folder;
  // A null identifier list stands for the desktop.
  EXPECT_TRUE(BindFolder(nullptr, folder));
  EXPECT_EQ(folder->ListedFolder(), box.Desktop());
  EXPECT_TRUE(BindFolder(pidl.get(), folder));
  EXPECT_EQ(folder->ListedFolder(), box.Root() + "/vol");
  EXPECT_TRUE(GetDesktopDropTarget());

  QListWidget view;
  for (int i = 0; i < 200; ++i) view.addItem(QString::number(i));
  view.resize(200, 200);
  view.show();
  QPoint bottom = view.viewport()->mapToGlobal(QPoint(100, view.viewport()->height() - 5));
  QPoint middle = view.viewport()->mapToGlobal(QPoint(100, 100));
  // The time is passed in by the caller, so the test needs no waiting. 1020 is only 20 after the
  // last scroll and is refused. 1100 is 100 after it, scrolls, and becomes the new last time. At
  // 1200 enough time has passed again, but the point is in the middle, so nothing scrolls.
  std::uint32_t last_time = 1000;
  EXPECT_FALSE(AutoScrollWindow(view, bottom, last_time, 1020));  // too soon
  EXPECT_TRUE(AutoScrollWindow(view, bottom, last_time, 1100));
  EXPECT_EQ(last_time, 1100u);
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
  EXPECT_FALSE(AutoScrollWindow(view, middle, last_time, 1200));
}

TEST(FolderDropTarget, DropsCopyMoveOrLinkByTheKeys) {
  ShellSandbox box;
  std::string target = box.MakeDir("/vol/target");
  struct Case {
    std::uint32_t keys;
    std::uint32_t effect;
  };
  int n = 0;
  for (const Case& c : {Case{MK_CONTROL, DROPEFFECT_COPY}, Case{0, DROPEFFECT_MOVE},
                        Case{MK_SHIFT, DROPEFFECT_MOVE}, Case{MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK}}) {
    // A new name for each case keeps a file left in the target by one case from colliding with the
    // next.
    std::string name = "f" + std::to_string(n++);
    std::string source = box.Write("/vol/" + name, "data");
    PidlPtr parent(IDListFromPath(box.Root() + "/vol"));
    PidlPtr child(MakeEntryItem(name));
    auto data = std::make_shared<TShellDataObject>(parent.get(), std::vector<PCItemIDList>{child.get()});
    FolderDropTarget drop(target);
    std::uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(drop.DragEnter(data, c.keys, {}, effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    // The effect goes in as what the source allows and comes out as what was chosen. DragEnter has
    // narrowed it to one, so the full set is restored before Drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(drop.Drop(data, c.keys, {}, effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(ShellSandbox::Read(target + "/" + name), "data");
    struct stat st;
    // The source file must be gone after a move and still there after a copy or link. lstat does
    // not follow links, so the check below sees the link itself and not the file it points to.
    EXPECT_EQ(::lstat(source.c_str(), &st) == 0, c.effect != DROPEFFECT_MOVE);
    if (c.effect == DROPEFFECT_LINK) {
      ASSERT_EQ(::lstat((target + "/" + name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
  }
  // Only copy allowed: the keys cannot force a move.
  std::uint32_t effect = DROPEFFECT_COPY;
  EXPECT_EQ(ChooseDropEffectByKeys(0, effect), DROPEFFECT_COPY);
  // The keys ask for a link, but move is the only effect allowed, so move is chosen. With nothing
  // allowed the answer is no effect.
  EXPECT_EQ(ChooseDropEffectByKeys(MK_CONTROL | MK_SHIFT, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
  EXPECT_EQ(ChooseDropEffectByKeys(0, 0), DROPEFFECT_NONE);
}

}  // namespace
}  // namespace quarno
