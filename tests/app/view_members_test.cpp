// End to end through the real window: members of a zip made by the zip peer
// are extracted and shown on the page their kind calls for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QImage>
#include <QLineEdit>

#include "app/view_pane.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "viewers/hex/hex_editor.hpp"
#include "viewers/text/code_edit.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;

// End to end: a zip made by the zip peer; text members are shown with the
// highlighter of their language, a PNG as a picture, a binary in hex;
// closing the window removes every folder it extracted into.
TEST_F(MainFormTest, ViewsMembersOfAZipAndCleansUpOnClose) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  QImage image(9, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  image.save(QString::fromStdString(work_ + "pic.png"), "PNG");
  std::ifstream png_in(work_ + "pic.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(png_in)), {});
  const std::string zip = MakeZip(work_, "view.zip",
                                  {{"src/main.cpp", "int main() { return 0; }\n"},
                                   {"src/unit1.pas", "begin end.\n"},
                                   {"img/pic2.png", png},
                                   {"tool.bin", std::string("\x7f" "ELF\0\0\0\2payload", 15)}});
  ASSERT_FALSE(zip.empty());
  std::vector<std::string> folders;
  {
    TMainForm window;
    window.SetCommandLineArchive(zip);
    window.show();
    ASSERT_TRUE(OnScreen(window));
    ASSERT_EQ(window.ArkListView1()->RowCount(), 4);

    SelectOnly(window, "main.cpp");
    window.MainMenu().Item("ViewMenuItem")->trigger();
    EXPECT_EQ(window.ViewPane()->ActivePage(), "Text");
    EXPECT_EQ(window.ViewPane()->CodeEdit()->Text().trimmed().toStdString(), "int main() { return 0; }");
    ASSERT_NE(window.ViewPane()->CodeEdit()->Model().Highlighter(), nullptr);
    EXPECT_EQ(window.ViewPane()->CodeEdit()->Model().Highlighter()->LanguageName(), "C++");

    SelectOnly(window, "unit1.pas");
    window.ViewSelected();
    EXPECT_EQ(window.ViewPane()->ActivePage(), "Text");
    ASSERT_NE(window.ViewPane()->CodeEdit()->Model().Highlighter(), nullptr);
    EXPECT_EQ(window.ViewPane()->CodeEdit()->Model().Highlighter()->LanguageName(), "ObjectPascal");

    SelectOnly(window, "pic2.png");
    window.ViewSelected();
    EXPECT_EQ(window.ViewPane()->ActivePage(), "Picture");

    SelectOnly(window, "tool.bin");
    window.ViewSelected();
    EXPECT_EQ(window.ViewPane()->ActivePage(), "Hexa");
    EXPECT_EQ(window.ViewPane()->HexEditor()->DataSize(), 15);

    // View needs exactly one member.
    window.SelectAll();
    window.ViewSelected();
    EXPECT_EQ(window.ViewPane()->ActivePage(), "Hexa");

    folders = window.Temps().Folders();
    EXPECT_GE(folders.size(), 5u);  // the run folder and one per view
    for (const std::string& folder : folders) EXPECT_TRUE(fs::exists(folder)) << folder;
    window.close();
  }
  for (const std::string& folder : folders) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_TRUE(fs::exists(zip));
}


TEST_F(MainFormTest, AnArchiveThatVanishesWhileOpenLeavesAMessage) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "gone.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  window.SetCommandLineArchive(zip);
  window.show();
  ASSERT_TRUE(OnScreen(window));
  SelectOnly(window, "a.txt");
  window.ViewSelected();
  ASSERT_EQ(window.ViewPane()->CodeEdit()->Text().trimmed().toStdString(), "alpha");

  fs::remove(zip);
  SelectOnly(window, "b.txt");
  window.ViewSelected();
  EXPECT_NE(window.StatusText().find("Extracting b.txt from " + zip + " failed"), std::string::npos)
      << window.StatusText();
  // The page is cleared: a.txt's text must not pass for b.txt's.
  EXPECT_TRUE(window.ViewPane()->CodeEdit()->Text().isEmpty());
  window.CloseArchive();
  EXPECT_FALSE(window.ArchiveMode());
}

// A member that cannot be read for a wrong password: the message says the
// password was wrong, not merely that the member failed.
TEST_F(MainFormTest, ViewingAMemberWithAWrongPasswordSaysSo) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "mixed.zip", {{"plain.txt", "open text"}});
  ASSERT_FALSE(zip.empty());
  std::ofstream(work_ + "secret.txt") << "hidden text";
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q -P right mixed.zip secret.txt").c_str()), 0);
  const std::unique_ptr<TMainForm> window = Started(zip);
  ASSERT_EQ(window->ArkListView1()->RowCount(), 2);
  SelectOnly(*window, "plain.txt");
  window->MainMenu().Item("ViewMenuItem")->trigger();
  ASSERT_EQ(window->ViewPane()->CodeEdit()->Text().trimmed().toStdString(), "open text");

  answers_.Clear();
  dialogs_.Play([](TDialogForm& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("PasswordEdit");
    ASSERT_NE(edit, nullptr) << dialog.objectName().toStdString();
    edit->setText("wrong");
    dialog.done(mrOk);
  });
  SelectOnly(*window, "secret.txt");
  window->MainMenu().Item("ViewMenuItem")->trigger();
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  ASSERT_FALSE(answers_.Questions().empty());
  const std::string box = answers_.Questions().back().text;
  EXPECT_NE(box.find("wrong password"), std::string::npos) << box;
  EXPECT_NE(box.find("Extracting secret.txt from " + zip + " failed."), std::string::npos) << box;
  EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
  EXPECT_TRUE(window->ViewPane()->CodeEdit()->Text().isEmpty());
}

}  // namespace
}  // namespace quarno
