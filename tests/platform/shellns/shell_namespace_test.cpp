/*
 * Follows paths into item id lists and back, and checks what folders do with the items: list,
 * name, compare, rename and describe them. A path is parsed into a list, ShellFolder::Bind turns
 * the list into a folder, and the folder hands out items relative to itself that must be combined
 * with its own list to stand alone. The sandbox supplies the files and the mount table that
 * decides which volumes exist. Further tests cover type names, icons and the change events sent
 * when volumes come and go.
 */
#include "platform/shellns/shell_namespace.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <sys/stat.h>

#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/file_info.hpp"
#include "platform/shellns/mount_monitor.hpp"
#include "platform/shellns/mount_table.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

PidlPtr Parse(const std::string& path) { return PidlPtr(IDListFromPath(path)); }

// Sorts the names because the order of enumeration is not part of what is tested. The sort goes by
// bytes, so capitals come before small letters in the expected lists.
std::vector<std::string> Names(const ShellFolder& folder, unsigned flags) {
  std::vector<PidlPtr> items;
  EXPECT_TRUE(folder.EnumObjects(flags, items));
  std::vector<std::string> names;
  for (auto& item : items) names.push_back(folder.GetDisplayNameOf(item.get(), SHGDN_NORMAL));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MountTable, ParsesEscapesAndPicksTheLongestVolume) {
  // Mount tables write a space in a path as \040, which has to be decoded. The line "broken" lacks
  // the needed fields and is skipped, so four lines give three volumes in table order.
  auto volumes = ParseMountTable("/dev/a / ext4 rw 0 0\n/dev/b /mnt/my\\040disk vfat rw 0 0\n"
                                 "broken\n/dev/c /mnt ext4 rw 0 0\n");
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[1].mount_path, "/mnt/my disk");
  EXPECT_EQ(VolumeDriveType(volumes[1]), 2);
  EXPECT_EQ(VolumeOfPath("/mnt/my disk/x", volumes), "/mnt/my disk");
  // "/mnt/my disk" is a prefix of this text but ends in the middle of a name. A volume matches at
  // a path separator alone, so the next longest one, "/mnt", is chosen.
  EXPECT_EQ(VolumeOfPath("/mnt/my diskette", volumes), "/mnt");
  EXPECT_EQ(VolumeOfPath("/usr", volumes), "/");
}

TEST(ShellNamespace, OneCanonicalIdentifierPerPath) {
  ShellSandbox box;
  box.MakeDir("/vol/data");
  box.Write("/vol/data/a.txt", "x");
  PidlPtr file = Parse(box.Root() + "/vol/data/a.txt");
  ASSERT_TRUE(file);
  // Computer, the longest volume, then one item per name.
  EXPECT_EQ(ILItemCount(file.get()), 4u);
  EXPECT_EQ(PathFromIDList(file.get()), box.Root() + "/vol/data/a.txt");
  // Doubled slashes, "." and ".." are resolved before the list is built; otherwise one file could
  // have several identifiers.
  EXPECT_EQ(PathFromIDList(Parse(box.Root() + "//vol/./data/../data/a.txt").get()),
            box.Root() + "/vol/data/a.txt");

  // Listing the folder gives identifiers equal to the parsed ones.
  PidlPtr folder_pidl = Parse(box.Root() + "/vol/data");
  auto folder = ShellFolder::Bind(folder_pidl.get());
  ASSERT_TRUE(folder);
  std::vector<PidlPtr> items;
  ASSERT_TRUE(folder->EnumObjects(SHCONTF_NONFOLDERS, items));
  ASSERT_EQ(items.size(), 1u);
  // Enumerated items are relative to the folder, so the folder's own list goes in front before
  // comparing with a full one.
  PidlPtr listed(ILCombine(folder_pidl.get(), items[0].get()));
  EXPECT_TRUE(ILIsSameBytes(listed.get(), file.get()));

  // The same file reached through Home is the same item.
  box.Write("/home/h.txt", "y");
  PidlPtr through_home(ILCombine(PidlPtr(MakeVirtualItem(VirtualFolder::kHome)).get(),
                                 PidlPtr(MakeEntryItem("h.txt")).get()));
  // The list through Home starts with a virtual item and the parsed one with Computer, so their
  // bytes differ; ILIsEqual has to compare the places they name.
  EXPECT_TRUE(ILIsEqual(through_home.get(), Parse(box.Home() + "/h.txt").get()));
  EXPECT_FALSE(ILIsEqual(through_home.get(), file.get()));
  EXPECT_TRUE(ILIsParent(folder_pidl.get(), file.get(), true));
  // The sandbox root lies on volume "/", while the file's list starts from the sandbox's own
  // "/vol" volume. A plain comparison of leading items would miss that the root is an ancestor.
  // The last argument asks for the immediate parent, which is why the next check fails.
  EXPECT_TRUE(ILIsParent(Parse(box.Root()).get(), file.get(), false));
  EXPECT_FALSE(ILIsParent(Parse(box.Root()).get(), file.get(), true));
  // "dat" is a prefix of "data" as text but not a folder above the file, so the comparison must
  // respect whole names.
  EXPECT_FALSE(ILIsParent(Parse(box.Root() + "/vol/dat").get(), file.get(), false));
  EXPECT_EQ(IDListFromPath("relative/path"), nullptr);
}

TEST(ShellNamespace, ListsByFlagsAndKeepsOddNamesAsBytes) {
  ShellSandbox box;
  box.MakeDir("/vol/sub");
  box.Write("/vol/plain.txt", "");
  box.Write("/vol/.hidden", "");
  std::string odd("bad\xFFname", 8);
  box.Write("/vol/" + odd, "");
  ::symlink("loop", (box.Root() + "/vol/loop").c_str());
  auto folder = ShellFolder::Bind(Parse(box.Root() + "/vol").get());
  ASSERT_TRUE(folder);
  EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS), (std::vector<std::string>{"sub"}));
  // The invalid byte is shown as the text \xFF so that the name can be displayed; the parsing
  // names checked below return the raw byte.
  EXPECT_EQ(Names(*folder, SHCONTF_NONFOLDERS),
            (std::vector<std::string>{"bad\\xFFname", "loop", "plain.txt"}));
  // The five are sub, plain.txt, .hidden, the odd name and the loop; the hidden one appears
  // because of the extra flag.
  EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN).size(),
            5u);

  PidlPtr item;
  ASSERT_TRUE(folder->ParseDisplayName(odd, item));
  // With SHGDN_INFOLDER the parsing name is the bare name; without it, the full path.
  EXPECT_EQ(folder->GetDisplayNameOf(item.get(), SHGDN_FORPARSING | SHGDN_INFOLDER), odd);
  EXPECT_EQ(folder->GetDisplayNameOf(item.get(), SHGDN_FORPARSING), box.Root() + "/vol/" + odd);

  // The looping link is an item of its own, not a folder, and costs no hang.
  ASSERT_TRUE(folder->ParseDisplayName("loop", item));
  // The mask works both ways: it names the attributes asked for and comes back with those that
  // hold. A link to itself has no target, so the folder bit is cleared.
  std::uint32_t mask = SFGAO_FOLDER | SFGAO_LINK | SFGAO_FILESYSTEM;
  ASSERT_TRUE(folder->GetAttributesOf({item.get()}, mask));
  EXPECT_EQ(mask, SFGAO_LINK | SFGAO_FILESYSTEM);

  // An unreadable folder says why instead of listing nothing silently.
  if (::geteuid() != 0) {
    ::chmod((box.Root() + "/vol/sub").c_str(), 0);
    // Binding still works without read permission; the failure shows up when the folder is listed.
    // Root bypasses permission bits, so the check is left out there.
    auto sub = ShellFolder::Bind(Parse(box.Root() + "/vol/sub").get());
    std::vector<PidlPtr> items;
    std::string error;
    EXPECT_FALSE(sub->EnumObjects(SHCONTF_NONFOLDERS, items, &error));
    EXPECT_NE(error.find("sub"), std::string::npos);
  }
}

TEST(ShellNamespace, RenameRefusesBadNamesAndNeverReplaces) {
  ShellSandbox box;
  box.Write("/vol/a.txt", "a");
  box.Write("/vol/b.txt", "b");
  auto folder = ShellFolder::Bind(Parse(box.Root() + "/vol").get());
  PidlPtr a;
  ASSERT_TRUE(folder->ParseDisplayName("a.txt", a));
  // Each name is refused with a message: empty, the two dot names, one with a separator, one with
  // a NUL that C calls would cut to "n", and one that already exists. The explicit length keeps
  // the NUL in the string.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "x/y", std::string("n\0ul", 4), "b.txt"}) {
    std::string error;
    EXPECT_FALSE(folder->SetNameOf(a.get(), bad, nullptr, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(ShellSandbox::Read(box.Root() + "/vol/b.txt"), "b");
  PidlPtr renamed;
  // The old identifier still says "a.txt" after the rename, so the new one is returned for further
  // use.
  ASSERT_TRUE(folder->SetNameOf(a.get(), "c.txt", &renamed));
  EXPECT_EQ(folder->GetDisplayNameOf(renamed.get(), SHGDN_NORMAL), "c.txt");
  EXPECT_EQ(ShellSandbox::Read(box.Root() + "/vol/c.txt"), "a");
}

TEST(ShellNamespace, SpecialFoldersAndVirtualFolders) {
  ShellSandbox box;
  box.Write("/home/Desktop/note.txt", "n");
  EXPECT_EQ(PathFromIDList(PidlPtr(SpecialFolderLocation(kCsidlDesktop)).get()), box.Desktop());
  EXPECT_EQ(PathFromIDList(PidlPtr(SpecialFolderLocation(kCsidlPersonal)).get()),
            box.Home() + "/Documents");
  // Computer and Trash exist in the namespace but have no path, so the conversion gives an empty
  // result and not a made-up path.
  EXPECT_FALSE(PathFromIDList(PidlPtr(SpecialFolderLocation(kCsidlDrives)).get()));
  EXPECT_FALSE(PathFromIDList(PidlPtr(SpecialFolderLocation(kCsidlBitBucket)).get()));
  for (int other : {2, 3, 4, 6, 20, 34}) EXPECT_EQ(SpecialFolderLocation(other), nullptr);

  auto desktop = ShellFolder::Desktop();
  // The desktop merges virtual entries with the files of the Desktop folder, which is why note.txt
  // stands beside Computer, Home and Trash.
  EXPECT_EQ(Names(*desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
            (std::vector<std::string>{"Computer", "Home", "Trash", "note.txt"}));
  auto computer = ShellFolder::Bind(PidlPtr(SpecialFolderLocation(kCsidlDrives)).get());
  ASSERT_TRUE(computer);
  // The pseudo file system is no volume.
  EXPECT_EQ(Names(*computer, SHCONTF_FOLDERS),
            (std::vector<std::string>{"/", box.Root() + "/vol"}));
  ShellDetails details;
  // A null item asks for the column's heading instead of a value. Columns count from 0, so 3 is
  // the last one and 4 is refused.
  ASSERT_TRUE(computer->GetDetailsOf(nullptr, 3, details));
  EXPECT_EQ(details.text, "Free Space");
  EXPECT_FALSE(computer->GetDetailsOf(nullptr, 4, details));
}

TEST(ShellNamespace, ComparesThreeWayOn64BitSizes) {
  ShellSandbox box;
  std::string big = box.Root() + "/vol/big", small = box.Root() + "/vol/small";
  box.Write("/vol/small", "x");
  box.Write("/vol/big", "");
  // The size is 4294967297, which cut to 32 bits becomes 1, exactly the size of "small"; a narrow
  // comparison would call them equal. truncate makes a sparse file, so no 4 GiB are written.
  ASSERT_EQ(::truncate(big.c_str(), (int64_t{1} << 32) + 1), 0);
  box.MakeDir("/vol/zdir");
  auto folder = ShellFolder::Bind(Parse(box.Root() + "/vol").get());
  PidlPtr b, s, d;
  ASSERT_TRUE(folder->ParseDisplayName("big", b));
  ASSERT_TRUE(folder->ParseDisplayName("small", s));
  ASSERT_TRUE(folder->ParseDisplayName("zdir", d));
  // The first argument selects the column: 0 compares names, 1 sizes. So big is above small by
  // size but below it by name.
  EXPECT_EQ(folder->CompareIDs(1, b.get(), s.get()), 1);
  EXPECT_EQ(folder->CompareIDs(1, s.get(), b.get()), -1);
  // By name "zdir" would come after "big"; folders are placed ahead of files before names are
  // looked at.
  EXPECT_EQ(folder->CompareIDs(0, d.get(), b.get()), -1);  // folders first
  EXPECT_EQ(folder->CompareIDs(0, b.get(), s.get()), -1);
  EXPECT_EQ(folder->CompareIDs(0, b.get(), b.get()), 0);
  FindData data;
  ASSERT_TRUE(FindFileData(big, data));
  EXPECT_EQ(data.size, (int64_t{1} << 32) + 1);
}

TEST(FileInfo, TypeNamesAndIcons) {
  ShellSandbox box;
  EXPECT_EQ(TypeNameOfPath(box.Root() + "/x.zzqqy", false), "");
  EXPECT_EQ(TypeNameOfPath(box.Root() + "/noext", false), "");
  EXPECT_FALSE(TypeNameOfPath(box.Root() + "/a.txt", false).empty());
  EXPECT_EQ(TypeNameOfPath(box.Root(), true), "Folder");
  int folder = IconIndexOfPath(box.Root());
  EXPECT_GE(folder, 0);
  // The index comes from the name and the folder flag alone, with no file needed; files of the
  // same type share one index.
  EXPECT_EQ(IconIndexByName("x", true), folder);
  EXPECT_EQ(IconIndexByName("a.txt", false), IconIndexByName("b.txt", false));
  EXPECT_FALSE(IconAt(folder).isNull());
  // -1 is not a valid index and gives a null icon, so callers need no check of their own before
  // asking.
  EXPECT_TRUE(IconAt(-1).isNull());
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST(MountMonitor, ReportsVolumesThatCameAndWent) {
  testing::ShellSandbox box;
  // The monitor is created while the sandbox's first table is in place, and that table is what the
  // first Rescan compares against.
  MountMonitor monitor;
  std::vector<std::pair<std::uint32_t, std::string>> told;
  // Turns the identifier into a path string inside the callback, so nothing depends on the list
  // after the call returns. Subscribing before the first Rescan is needed to hear its events.
  int subscription = SubscribeChanges([&](std::uint32_t event, PCItemIDList a, PCItemIDList) {
    told.emplace_back(event, PathFromIDList(a).value_or(""));
  });
  box.Write("/mounts", "overlay / overlay rw 0 0\n/dev/sdc1 /media/usb vfat rw 0 0\n");
  // The new table adds /media/usb and drops the sandbox volume, so one rescan sends two events,
  // the arrival first. "/" is in both tables and is not reported.
  monitor.Rescan();
  box.Write("/mounts", "overlay / overlay rw 0 0\n");
  monitor.Rescan();
  UnsubscribeChanges(subscription);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(SHCNE_DRIVEADD, std::string("/media/usb")));
  EXPECT_EQ(told[1], std::make_pair(SHCNE_DRIVEREMOVED, box.Root() + "/vol"));
  EXPECT_EQ(told[2], std::make_pair(SHCNE_DRIVEREMOVED, std::string("/media/usb")));
}

TEST(ShellNamespace, LongPathsAndVanishedFolders) {
  testing::ShellSandbox box;
  std::string path = box.Root() + "/vol";
  // Each round adds a slash and 40 letters: 12 rounds make 492 characters on top of the sandbox
  // path, while each single name stays well under the usual limit of 255 bytes.
  for (int i = 0; i < 12; ++i) {
    path += "/" + std::string(40, static_cast<char>('a' + i));
    ::mkdir(path.c_str(), 0755);
  }
  ASSERT_GT(path.size(), 500u);  // far past any fixed path buffer
  PidlPtr deep(IDListFromPath(path));
  EXPECT_EQ(PathFromIDList(deep.get()), path);
  auto folder = ShellFolder::Bind(deep.get());
  ASSERT_TRUE(folder);
  ::rmdir(path.c_str());
  // The folder was bound while it existed and is deleted now. Listing it must fail with an error
  // that holds the whole path, so that a vanished folder is not taken for an empty one.
  std::vector<PidlPtr> items;
  std::string error;
  EXPECT_FALSE(folder->EnumObjects(SHCONTF_FOLDERS, items, &error));
  EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace
}  // namespace quarno
