// What every dialog shares: Return typed in one of its edits presses the
// default button, and the path edits of the folder and run windows are the
// flat edits that keep their look and put their empty text back.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/browse_folder_dialog.hpp"
#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/dialog_base.hpp"
#include "app/dialogs/export_list_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/options_dialog.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "controls/dialog/flat_edit_label.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using testing::DialogTest;

class DialogBaseTest : public DialogTest {
 protected:
  // Shows the dialog through the runner; the script focuses the named edit,
  // types the text and Return as the keyboard sends them.
  TModalResult TypeAndReturn(TDialogForm& dialog, const char* edit_name, const QString& text) {
    runner_.Play([&](TDialogForm& shown) {
      auto* edit = shown.findChild<QLineEdit*>(edit_name);
      ASSERT_NE(edit, nullptr) << edit_name;
      QApplication::setActiveWindow(&shown);
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    return ShowDialog(dialog);
  }
};

TEST_F(DialogBaseTest, ReturnInAnEditPressesTheDefaultButton) {
  const std::string folder = Scratch("target/");
  std::filesystem::create_directories(folder);
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<TDialogForm>()> make;
    const char* edit;
    QString typed;
  };
  const Case cases[] = {
      {"add", [] { return std::make_unique<TAddForm>(nullptr); }, "ArchiveNameEdit",
       QString::fromStdString(folder + "new.zip")},
      {"span values", [] { return std::make_unique<TAddSpanForm>(); }, "FreeDisk1Edit", "1024"},
      {"archive keys", [] { return std::make_unique<TCryptoZipDecryptForm>(); }, "VxSpinEdit1", "7"},
      {"protect", [] { return std::make_unique<TCryptoZipEncryptForm>(); }, "ZipEdit",
       QString::fromStdString(folder + "a.zip")},
      {"add password",
       [] {
         auto form = std::make_unique<TAddPaddwordForm>();
         form->ReEnterEdit->setText("secret");
         return form;
       },
       "PasswordEdit", "secret"},
      {"password", [] { return std::make_unique<TPasswordForm>(); }, "PasswordEdit", "secret"},
      {"check-out", [] { return std::make_unique<TCheckOutForm>(); }, "FolderEdit", "/out"},
      {"check-out icons",
       [] {
         auto form = std::make_unique<TCheckOutForm>();
         form->FolderEdit->setText("/out");
         form->MaxIconsEdit->clear();
         return form;
       },
       "MaxIconsEdit", "7"},
      {"options", [] { return std::make_unique<TConfigurationForm>(); }, "ScanParamEdit", "-r"},
      {"scanner", [] { return std::make_unique<TScanForm>(); }, "ScanParamEdit", "-r"},
      {"export", [] { return std::make_unique<TExportListForm>(); }, "ExportEdit", "/tmp/list.htm"},
      {"run", [] { return std::make_unique<TRunFileForm>(); }, "FileToRunEdit", "docs/a.txt"},
      {"extract", [] { return std::make_unique<TExtractForm>(); }, "DirectoryEdit",
       QString::fromStdString(folder)},
      {"browse folder", [] { return std::make_unique<TBrowseFolderForm>(); }, "DirectoryEdit",
       QString::fromStdString(folder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::unique_ptr<TDialogForm> dialog = c.make();
    EXPECT_EQ(TypeAndReturn(*dialog, c.edit, c.typed), mrOk);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
  }
}

// Return presses OK only as a click would: a disabled OK stays unpressed.
TEST_F(DialogBaseTest, ReturnLeavesADisabledDefaultButtonAlone) {
  TRunFileForm form;  // OK needs a file name without wildcards
  EXPECT_EQ(TypeAndReturn(form, "FileToRunEdit", "*.txt"), mrNone);
}

// A key typed past its range and confirmed with Return, before the edit was
// ever left, is not taken: the keys of a protected zip are 16-bit numbers.
TEST_F(DialogBaseTest, ReturnTakesNoKeyOutsideItsRange) {
  {
    TCryptoZipDecryptForm form;
    EXPECT_EQ(TypeAndReturn(form, "VxSpinEdit2", "70000"), mrNone);
    EXPECT_EQ(Messages(), (std::vector<std::string>{KeyRangeMessage(70000)}));
  }
  TCryptoZipEncryptForm form;
  form.ZipEdit->setText(QString::fromStdString(Scratch("a.zip")));
  EXPECT_EQ(TypeAndReturn(form, "VxSpinEdit3", "70000"), mrNone);
}

TEST_F(DialogBaseTest, FolderEditsAreFlatPathEditsThatRefillWhenLeftBlank) {
  TExtractForm extract;
  TBrowseFolderForm browse;
  TConfigurationForm options;
  TRunFileForm run;
  const struct {
    TDialogForm* dialog;
    const char* edit;
    const char* text_empty;
  } cases[] = {{&extract, "DirectoryEdit", "/"},
               {&browse, "DirectoryEdit", "/"},
               {&options, "FavoritesFolderEdit", "/"},
               {&run, "FileToRunEdit", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    auto* edit = c.dialog->findChild<TFlatEdEditLabel*>(c.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->TextEmpty(), c.text_empty);
    c.dialog->show();
    QApplication::setActiveWindow(c.dialog);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Leaving the edit (Tab, as the keyboard moves on) puts the empty text back.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), c.text_empty);
    c.dialog->hide();
  }
}

// The other edits are plain: they keep their colour when left, so they do not
// look disabled.
TEST_F(DialogBaseTest, OtherEditsKeepTheirColourWhenLeft) {
  TScanForm form;
  form.show();
  QApplication::setActiveWindow(&form);
  auto* edit = form.findChild<QLineEdit*>("ScanNameEdit");
  ASSERT_NE(edit, nullptr);
  const QColor before = edit->palette().color(QPalette::Base);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(edit->palette().color(QPalette::Base), before);
}

}  // namespace
}  // namespace quarno
