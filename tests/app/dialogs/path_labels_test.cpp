// The labels that show an archive's path or a member's name keep their width:
// a name too long for them is shortened in the middle, its last part kept, and
// neither cut off at the edge nor widening the dialog.
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

class PathLabelsTest : public testing::DialogTest {};

struct LabelCase {
  const char* label;
  std::function<std::unique_ptr<TDialogForm>(TLabel95*&)> make;
};

const LabelCase kCases[] = {
    {"extract ArchiveLabel",
     [](TLabel95*& label) {
       auto form = std::make_unique<TExtractForm>();
       label = form->ArchiveLabel;
       return std::unique_ptr<TDialogForm>(std::move(form));
     }},
    {"password PasswordLabel",
     [](TLabel95*& label) {
       auto form = std::make_unique<TPasswordForm>();
       label = form->PasswordLabel;
       return std::unique_ptr<TDialogForm>(std::move(form));
     }},
    {"remove sfx ExeLabel",
     [](TLabel95*& label) {
       auto form = std::make_unique<TSfxToZipForm>();
       label = form->ExeLabel;
       return std::unique_ptr<TDialogForm>(std::move(form));
     }},
    {"remove sfx ZipLabel",
     [](TLabel95*& label) {
       auto form = std::make_unique<TSfxToZipForm>();
       label = form->ZipLabel;
       return std::unique_ptr<TDialogForm>(std::move(form));
     }},
};

TEST_F(PathLabelsTest, ALongPathIsShortenedInTheMiddleAndKeepsItsName) {
  const std::string folder = "/home/somebody/downloads/projects/a-rather-long-folder-name/";
  std::string deep;
  for (int i = 0; i < 6; ++i) deep += folder;
  const std::string path = deep + "sources & notes.zip";
  for (const LabelCase& c : kCases) {
    TLabel95* label = nullptr;
    const std::unique_ptr<TDialogForm> form = c.make(label);
    ASSERT_NE(label, nullptr) << c.label;
    const QSize form_size = form->size();
    const QRect place = label->geometry();

    label->SetCaption(QString::fromStdString(path));
    const std::string drawn = label->DrawnText().toStdString();
    EXPECT_EQ(label->geometry(), place) << c.label;
    EXPECT_EQ(form->size(), form_size) << c.label;
    EXPECT_LE(static_cast<int>(drawn.size()) * 6, label->width()) << c.label << ": " << drawn;
    EXPECT_EQ(drawn.substr(0, 6), "/home/") << c.label << ": " << drawn;
    EXPECT_NE(drawn.find(".../sources & notes.zip"), std::string::npos)
        << c.label << ": " << drawn;

    // A short one shows whole, "&" and all.
    label->SetCaption("/in/a&b.zip");
    EXPECT_EQ(label->DrawnText(), "/in/a&b.zip") << c.label;
  }
}

}  // namespace
}  // namespace quarno
