#include "shell/shell_explorer_tree_view.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scripted_drag.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;
using testing::WaitFor;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::vector<std::string> ChildTexts(TShellTreeNode* node) {
  std::vector<std::string> out;
  for (int i = 0; node && i < node->ChildCount(); ++i) out.push_back(node->ChildNode(i)->text().toStdString());
  return out;
}

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.MakeDir("/vol/tree");
    for (const char* dir : {"/vol/tree/beta", "/vol/tree/alpha", "/vol/tree/alpha/inner", "/vol/tree/gamma",
                            "/vol/tree/.secret", "/vol/tree/.secret/deep"}) {
      box_.MakeDir(dir);
    }
    box_.Write("/vol/tree/file.txt", "f");
    tree_ = std::make_unique<TShellExplorerTreeView>();
    tree_->resize(300, 500);
    tree_->SetFolderTypes(SetOf({ftFolders, ftIncludeSystem}));
    tree_->SetOptions(SetOf({tvoContextMenu, tvoAllowRename, tvoAllowDelete, tvoAllowCopy, tvoAllowCut,
                             tvoAllowPaste, tvoDragDrop}));
  }
  std::string Tree(const std::string& rest = "") const { return box_.Root() + "/vol/tree" + rest; }
  TShellTreeNode* Node(const std::string& path) {
    PidlPtr pidl(IDListFromPath(path));
    return tree_->GetNodeFromPIDL(pidl.get(), false);
  }

  ShellSandbox box_;
  ScopedScriptedMessageBox boxes_;
  std::unique_ptr<TShellExplorerTreeView> tree_;
};

TEST_F(TreeViewTest, BuildsFromTheDesktopAndSelectsPathsBuildingTheMissingNodes) {
  TShellTreeNode* root = tree_->FirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(IsDesktopPIDL(root->AbsolutePIDL.get()));
  EXPECT_TRUE(tree_->IsExpanded(root));
  EXPECT_GT(root->ChildCount(), 0);
  EXPECT_EQ(tree_->GetSelectedPath(), "");

  tree_->SelectPath(Tree("/alpha/inner"));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/alpha/inner"));
  TShellTreeNode* tree_node = Node(Tree());
  ASSERT_NE(tree_node, nullptr);
  // Siblings in the folder's order; hidden folders are not listed.
  EXPECT_EQ(ChildTexts(tree_node), (std::vector<std::string>{"alpha", "beta", "gamma"}));

  // Keypad minus closes the node and everything below it; plus opens it
  // one level.
  tree_->SelectPath(Tree("/alpha"));
  TShellTreeNode* alpha = tree_->Selected();
  tree_->Expand(alpha);
  tree_->Expand(alpha->ChildNode(0));
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier);
  QCoreApplication::sendEvent(tree_.get(), &minus);
  EXPECT_FALSE(tree_->IsExpanded(alpha));
  EXPECT_FALSE(tree_->IsExpanded(alpha->ChildNode(0)));
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
  QCoreApplication::sendEvent(tree_.get(), &plus);
  EXPECT_TRUE(tree_->IsExpanded(alpha));
  EXPECT_FALSE(tree_->IsExpanded(alpha->ChildNode(0)));
  tree_->SelectPath(Tree("/alpha/inner"));

  // A path that does not exist leaves the selection as it was.
  tree_->SelectPath(Tree("/no/such"));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/alpha/inner"));

  // A folder the tree does not list is found only when asked to build it.
  PidlPtr deep(IDListFromPath(Tree("/.secret/deep")));
  EXPECT_EQ(tree_->GetNodeFromPIDL(deep.get(), false), nullptr);
  TShellTreeNode* built = tree_->GetNodeFromPIDL(deep.get(), true);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->text().toStdString(), "deep");
  EXPECT_EQ(PIDLToString(built->AbsolutePIDL.get()), Tree("/.secret/deep"));
  EXPECT_EQ(built->ParentNode()->text().toStdString(), ".secret");

  // Listing hidden folders too refreshes every open node at once.
  tree_->SetFolderTypes(SetOf({ftFolders, ftIncludeHidden, ftIncludeSystem}));
  EXPECT_EQ(ChildTexts(Node(Tree())), (std::vector<std::string>{".secret", "alpha", "beta", "gamma"}));
  tree_->SetFolderTypes(SetOf({ftFolders, ftIncludeSystem}));
  EXPECT_EQ(ChildTexts(Node(Tree())), (std::vector<std::string>{"alpha", "beta", "gamma"}));

  tree_->SetRootAlias("Everything");
  EXPECT_EQ(root->text().toStdString(), "Everything");
}

TEST_F(TreeViewTest, CustomRootAndItsFailure) {
  tree_->SetCustomRootDirectory(Tree());
  EXPECT_EQ(tree_->RootFolder(), rCustom);
  ASSERT_NE(tree_->FirstNode(), nullptr);
  EXPECT_EQ(ChildTexts(tree_->FirstNode()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  tree_->SelectPath(Tree("/beta"));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/beta"));
  EXPECT_THROW(tree_->SetCustomRootDirectory(""), Exception);
}

TEST_F(TreeViewTest, RefreshKeepsWhatIsThereAndFollowsChanges) {
  tree_->SelectPath(Tree("/beta"));
  TShellTreeNode* parent = Node(Tree());
  ASSERT_NE(parent, nullptr);
  TShellTreeNode* kept = Node(Tree("/alpha"));
  ASSERT_EQ(::rmdir(Tree("/gamma").c_str()), 0);
  box_.MakeDir("/vol/tree/delta");
  tree_->RefreshNode(parent);
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"alpha", "beta", "delta"}));
  EXPECT_EQ(Node(Tree("/alpha")), kept);

  // Our own new folder reaches the tree through the change bus: in an
  // expanded folder as a node in its place, in a collapsed one as a button.
  box_.MakeDir("/vol/tree/charlie");
  ShellChangeNotifyPath(SHCNE_MKDIR, Tree("/charlie"));
  ASSERT_TRUE(WaitFor([&] { return ChildTexts(parent).size() == 4; }));
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"alpha", "beta", "charlie", "delta"}));
  TShellTreeNode* beta = Node(Tree("/beta"));
  EXPECT_FALSE(tree_->Model()->hasChildren(tree_->Model()->indexFromItem(beta)));
  box_.MakeDir("/vol/tree/beta/sub");
  ShellChangeNotifyPath(SHCNE_MKDIR, Tree("/beta/sub"));
  ASSERT_TRUE(WaitFor([&] { return tree_->Model()->hasChildren(tree_->Model()->indexFromItem(beta)); }));
  EXPECT_EQ(beta->ChildCount(), 0);

  // Another program removes the selected folder: the node above it is
  // selected and a linked list follows.
  TShellExplorerListView list;
  tree_->SetListView(&list);
  EXPECT_EQ(list.Directory(), Tree("/beta"));
  ASSERT_EQ(::rmdir(Tree("/beta/sub").c_str()), 0);
  ASSERT_EQ(::rmdir(Tree("/beta").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return Node(Tree("/beta")) == nullptr; }));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/alpha"));
  EXPECT_EQ(list.Directory(), Tree("/alpha"));
}

// A folder that went away sorts as no folder, after its siblings, until its
// own parent's refresh removes it. A refresh higher up (a change next to an
// ancestor) must leave the order below alone, or the node above the shown
// folder is the wrong one by the time it goes.
TEST_F(TreeViewTest, RefreshAboveLeavesTheOrderBelowAsItWas) {
  tree_->SetAutoRefresh(false);  // the refreshes come in the order under test
  tree_->SelectPath(Tree("/beta"));
  TShellTreeNode* parent = Node(Tree());
  TShellTreeNode* vol = Node(box_.Root() + "/vol");
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(vol, nullptr);
  ASSERT_EQ(::rmdir(Tree("/beta").c_str()), 0);
  box_.MakeDir("/vol/other");
  tree_->RefreshNode(vol);
  EXPECT_EQ(ChildTexts(vol), (std::vector<std::string>{"other", "tree"}));
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  tree_->RefreshNode(parent);
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/alpha"));

  // The same with a sibling that arrives (and sorts its parent's children)
  // between the folder going and the parent's refresh.
  ASSERT_EQ(::rmdir(Tree("/alpha/inner").c_str()), 0);
  ASSERT_EQ(::rmdir(Tree("/alpha").c_str()), 0);
  box_.MakeDir("/vol/tree/delta");
  PidlPtr delta(IDListFromPath(Tree("/delta")));
  ASSERT_NE(tree_->AddNewNode(parent, delta.get()), nullptr);
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"alpha", "delta", "gamma"}));
  tree_->RefreshNode(parent);
  EXPECT_EQ(ChildTexts(parent), (std::vector<std::string>{"delta", "gamma"}));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree());
}

TEST_F(TreeViewTest, LinkedListShowsTheSelectedFolderAndOpensFoldersThroughTheTree) {
  TShellExplorerListView list;
  tree_->SelectPath(Tree());
  tree_->SetListView(&list);
  EXPECT_EQ(list.TreeView, tree_.get());
  EXPECT_EQ(list.Directory(), Tree());
  tree_->SelectPath(Tree("/gamma"));
  EXPECT_EQ(list.Directory(), Tree("/gamma"));
  list.SetDirectory(Tree("/alpha/inner"));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/alpha/inner"));
  EXPECT_EQ(list.Directory(), Tree("/alpha/inner"));
  tree_->SetSelected(nullptr);
  EXPECT_EQ(list.Directory(), "");
  tree_->SetListView(nullptr);
  EXPECT_EQ(list.TreeView, nullptr);
}

// The mouse makes a node current before it selects it; the list and the
// change handler must see the node the user clicked, once per move.
TEST_F(TreeViewTest, AClickOrAKeyOnANodeShowsItsFolderInTheLinkedList) {
  TShellExplorerListView list;
  tree_->SelectPath(Tree());
  tree_->SetListView(&list);
  std::vector<std::string> changes;
  tree_->OnChange = [&](TShellTreeNode* node) {
    changes.push_back(node ? PIDLToString(node->AbsolutePIDL.get()) : "<none>");
  };
  tree_->show();
  tree_->Expand(Node(Tree()));

  auto click = [&](const std::string& path) {
    const QModelIndex index = tree_->Model()->indexFromItem(Node(path));
    tree_->scrollTo(index);
    QRect rect = tree_->visualRect(index);
    ASSERT_TRUE(tree_->viewport()->rect().contains(rect.center())) << path;
    testing::Click(*tree_->viewport(), rect.center());
  };
  click(Tree("/gamma"));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/gamma"));
  EXPECT_EQ(list.Directory(), Tree("/gamma"));
  EXPECT_EQ(changes, (std::vector<std::string>{Tree("/gamma")}));

  // Up as the keyboard sends it; then a click back on the same node.
  testing::TypeKey(*tree_, Qt::Key_Up);
  EXPECT_EQ(list.Directory(), Tree("/beta"));
  click(Tree("/gamma"));
  click(Tree("/gamma"));
  EXPECT_EQ(list.Directory(), Tree("/gamma"));
  EXPECT_EQ(changes, (std::vector<std::string>{Tree("/gamma"), Tree("/beta"), Tree("/gamma")}));
  tree_->SetListView(nullptr);
}

TEST_F(TreeViewTest, RenamesByLabelEditAndKeepsTheLabelWhenRefused) {
  tree_->SelectPath(Tree("/alpha"));
  TShellTreeNode* alpha = Node(Tree("/alpha"));
  tree_->Expand(alpha);
  ASSERT_EQ(alpha->ChildCount(), 1);
  QModelIndex index = tree_->Model()->indexFromItem(alpha);
  EXPECT_FALSE(tree_->Model()->setData(index, "alpha", Qt::EditRole));  // same text: nothing
  EXPECT_FALSE(tree_->Model()->setData(index, "beta", Qt::EditRole));   // taken: refused
  EXPECT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(alpha->text().toStdString(), "alpha");
  EXPECT_TRUE(Exists(Tree("/beta")));

  ASSERT_TRUE(tree_->Model()->setData(index, "omega", Qt::EditRole));
  EXPECT_EQ(alpha->text().toStdString(), "omega");
  EXPECT_TRUE(Exists(Tree("/omega/inner")));
  EXPECT_EQ(tree_->GetSelectedPath(), Tree("/omega"));
  // The children named the old path: they are read again, under the new one.
  tree_->Expand(alpha);
  ASSERT_EQ(alpha->ChildCount(), 1);
  EXPECT_EQ(PIDLToString(alpha->ChildNode(0)->AbsolutePIDL.get()), Tree("/omega/inner"));

  tree_->SetOptions(0);
  EXPECT_FALSE(tree_->RenameNode(alpha, "psi"));
  tree_->SetOptions(SetOf({tvoAllowRename}));
  tree_->SetReadOnly(true);
  tree_->show();
  tree_->SetSelected(alpha);
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(tree_.get(), &f2);
  EXPECT_FALSE(tree_->IsEditing());
  tree_->SetReadOnly(false);
  QCoreApplication::sendEvent(tree_.get(), &f2);
  EXPECT_TRUE(tree_->IsEditing());
}

TEST_F(TreeViewTest, VerbsOnNodesHonourTheirTests) {
  tree_->SelectPath(Tree("/alpha"));
  TShellTreeNode* alpha = tree_->Selected();
  TShellTreeNode* volume = Node(box_.Root() + "/vol");
  TShellTreeNode* desktop = tree_->FirstNode();
  ASSERT_NE(volume, nullptr);
  struct Case {
    const char* what;
    TShellTreeNode* node;
    bool del, copy, cut, paste;
  };
  const Case cases[] = {
      {"a folder", alpha, true, true, true, true},
      {"a volume root", volume, false, true, false, true},
      {"the desktop", desktop, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tree_->CanDelete(c.node), c.del);
    EXPECT_EQ(tree_->CanCopy(c.node), c.copy);
    EXPECT_EQ(tree_->CanCut(c.node), c.cut);
    EXPECT_EQ(tree_->CanPaste(c.node), c.paste);
  }
  EXPECT_FALSE(tree_->DeleteNode(volume));
  EXPECT_FALSE(tree_->ShowNodeProperties(desktop));

  // Copy a folder, paste it into another and onto the desktop.
  ASSERT_TRUE(tree_->CopyNode(alpha));
  ASSERT_TRUE(tree_->PasteIntoNode(Node(Tree("/gamma"))));
  EXPECT_TRUE(Exists(Tree("/gamma/alpha/inner")));
  ASSERT_TRUE(tree_->PasteIntoNode(desktop));
  EXPECT_TRUE(Exists(box_.Desktop() + "/alpha/inner"));

  // Cut shows the node as cut; the paste moves it.
  TShellTreeNode* beta = Node(Tree("/beta"));
  ASSERT_TRUE(tree_->CutNode(beta));
  EXPECT_EQ(tree_->CutNodeShown(), beta);
  ASSERT_TRUE(tree_->PasteIntoNode(Node(Tree("/gamma"))));
  EXPECT_TRUE(Exists(Tree("/gamma/beta")));
  EXPECT_FALSE(Exists(Tree("/beta")));

  // A vetoed delete leaves the folder; an allowed one sends it to the trash.
  bool veto = true;
  int calls = 0;
  tree_->OnContextCommand = [&](QObject*, const std::string&, TShellCommandStatus status, bool& execute) {
    ++calls;
    if (status == csBeforeCommand && veto) execute = false;
  };
  EXPECT_FALSE(tree_->DeleteNode(alpha));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(Exists(Tree("/alpha")));
  veto = false;
  EXPECT_TRUE(tree_->DeleteNode(alpha));
  EXPECT_FALSE(Exists(Tree("/alpha")));
}

TEST_F(TreeViewTest, DropsOntoANodeGoIntoItsFolder) {
  tree_->show();
  tree_->SelectPath(Tree("/gamma"));
  TShellTreeNode* gamma = Node(Tree("/gamma"));
  QRect rect = tree_->visualRect(tree_->Model()->indexFromItem(gamma));
  ASSERT_TRUE(rect.isValid());
  std::string source = box_.Write("/vol/dropped.txt", "d");
  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString(ole::UriListFromPaths({source})));
  QDragEnterEvent enter(rect.center(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(tree_->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(rect.center()), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                  Qt::ControlModifier);
  QCoreApplication::sendEvent(tree_->viewport(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(ShellSandbox::Read(Tree("/gamma/dropped.txt")), "d");
  EXPECT_TRUE(Exists(source));

  // A node that takes no drops (the virtual Computer) takes nothing.
  PidlPtr drives(SpecialFolderLocation(kCsidlDrives));
  TShellTreeNode* computer = tree_->GetNodeFromPIDL(drives.get(), false);
  ASSERT_NE(computer, nullptr);
  QPoint over_computer = tree_->visualRect(tree_->Model()->indexFromItem(computer)).center();
  QDropEvent nowhere(QPointF(over_computer), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree_->viewport(), &nowhere);
  EXPECT_FALSE(nowhere.isAccepted());
}

TEST_F(TreeViewTest, DragsTheSelectedNodeOutButNeverTheDesktop) {
  testing::ScriptedDrag drag;
  int started = 0, ended = 0;
  tree_->OnStartOLEDrag = [&] { ++started; };
  tree_->OnEndOLEDrag = [&] { ++ended; };
  tree_->SetSelected(tree_->FirstNode());
  EXPECT_EQ(tree_->BeginOLEDrag(), ole::DROPEFFECT_NONE);
  EXPECT_EQ(drag.drags, 0);
  tree_->SelectPath(Tree("/beta"));
  drag.answer = Qt::CopyAction;
  EXPECT_EQ(tree_->BeginOLEDrag(), ole::DROPEFFECT_COPY);
  EXPECT_EQ(drag.drags, 1);
  EXPECT_NE(drag.list.find("/vol/tree/beta"), std::string::npos);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace quarno
