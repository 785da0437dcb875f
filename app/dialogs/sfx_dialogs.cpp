/*
 * The larger dialog collects the options of a self-extracting archive on five tab pages, stores
 * most of them between uses, and copies the choices into an SfxOptionsType on request. Its icon
 * page keeps a live preview: the path edit, the index spinner and the show event all end in
 * LoadCustomIcon, which also records what is displayed. The smaller dialog shows two paths for
 * confirmation before the self-extractor module is removed.
 */
#include "app/dialogs/sfx_dialogs.hpp"

#include <QImageReader>
#include <QPixmap>

#include "app/dialogs/browse_folder_dialog.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {
namespace {

// A fixed area of 400 by 80 with wrapped text. Aligning to the top makes a short text start at y
// instead of floating in the middle.
QLabel* Help(QWidget* page, const QString& text, int y) {
  auto* label = new QLabel(text, page);
  label->setWordWrap(true);
  label->setGeometry(8, y, 400, 80);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return label;
}

}  // namespace

TZipToSfxForm::TZipToSfxForm(QWidget* parent)
    : TQuarnoDialog(parent, "TZipToSfxForm", QString(kLongCaption) + "Zip to Self Extracting",
                    440, 330) {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setGeometry(8, 8, 424, 276);

  QWidget* options = AddPage(PageControl, "Options");
  AddLabel(options, "Caption of the self-extracting archive:", 8, 8);
  CaptionEdit = AddEdit(options, "CaptionEdit", 8, 24, 400);
  AddLabel(options, "Default Overwrite:", 8, 52);
  QWidget* overwrite = AddPanel(options, "OverwritePanel", 8, 68, 400, 20);
  AskUserARB = AddRadio(overwrite, "AskUserARB", "Ask User", 0, 0, 120, true);
  AlwaysOverwriteARB = AddRadio(overwrite, "AlwaysOverwriteARB", "Always Overwrite", 130, 0, 130);
  SkipExtractionARB = AddRadio(overwrite, "SkipExtractionARB", "Skip extraction", 270, 0, 130);
  CmdLineCB = AddCheck(options, "CmdLineCB", "Allow User to avoid running the command line", 8,
                       96, 400);
  FileListCB = AddCheck(options, "FileListCB",
                        "Allow User to modify the file list to be extracted", 8, 116, 400, true);
  HideOverwriteCB = AddCheck(options, "HideOverwriteCB",
                             "Hide the Overwrite Action group box at run time", 8, 136, 400);
  AutoRunCB = AddCheck(options, "AutoRunCB", "Create an AutoRun SFX", 8, 156, 400);
  NoMsgShowCB = AddCheck(options, "NoMsgShowCB",
                         "Do Not show the success Msg after file extraction", 8, 176, 400);
  LaunchCB = AddCheck(options, "LaunchCB", "Launch self-extracting archive when finished", 8,
                      196, 400, true);

  QWidget* message = AddPage(PageControl, "Startup Message");
  AddLabel(message, "Message to show before starting:", 8, 8);
  MsgEdit = AddEdit(message, "MsgEdit", 8, 24, 400);
  AddLabel(message, "Message Type:", 8, 52);
  QWidget* kinds = AddPanel(message, "MessageTypePanel", 8, 68, 400, 64);
  OkBttnRB = AddRadio(kinds, "OkBttnRB", "Standard (Ok)", 0, 0, 300, true);
  OkCancelRB = AddRadio(kinds, "OkCancelRB", "Information (Ok + Cancel)", 0, 20, 300);
  YesNoRB = AddRadio(kinds, "YesNoRB", "Confirmation (Yes + No)", 0, 40, 300);
  Help(message, "If the user presses Cancel or No, the self-extractor stops without "
                "extracting anything.", 140);

  QWidget* icon = AddPage(PageControl, "Custom Icon");
  AddLabel(icon, "Custom Icon Path:", 8, 8);
  IconPathEdit = AddEdit(icon, "IconPathEdit", 8, 24, 320);
  IconBrowseAquaButton = AddBrowseButton(icon, "IconBrowseAquaButton", IconPathEdit, 332, 22, 76);
  AddLabel(icon, "Icon Index:", 8, 56);
  IconSpinEdit = AddSpin(icon, "IconSpinEdit", 80, 52, 70, 0, 0, 0);
  Image1 = new QLabel(icon);
  Image1->setObjectName("Image1");
  Image1->setGeometry(180, 52, 32, 32);
  Help(icon, "The icon must be exactly 32 x 32 pixels with 16 colours.", 100);

  QWidget* path = AddPage(PageControl, "Default Extract Path");
  AddLabel(path, "Default Extract Path:", 8, 8);
  // The "><" default is the temp folder marker that the help text below explains; FillOptions
  // passes it on as it stands.
  ExtractPathEdit = AddEdit(path, "ExtractPathEdit", 8, 24, 320, "><");
  ExtractPathBrowseAquaButton =
      AddBrowseButton(path, "ExtractPathBrowseAquaButton", ExtractPathEdit, 332, 22, 76);
  Help(path, "\"><\" stands for the system's temp folder. The path may also be a registry "
             "key, optionally followed by \"|\" and the name of a sub-folder.", 56);

  QWidget* command = AddPage(PageControl, "Command Line");
  AddLabel(command, "Command Line:", 8, 8);
  CommandEdit = AddEdit(command, "CommandEdit", 8, 24, 400);
  Help(command, "\"|\" separates the program from its arguments and \"><\" stands for the "
                "extract folder. A command naming an \".inf\" file (optionally followed by "
                "\"|\" and a section suffix such as \".ntx86\") installs it.", 56);

  AddOkCancel("Create Sfx", 294);
  // Each entry names a control and the property to keep. The controls must exist by now, and a
  // renamed control needs its entry here changed too. The icon index is not in the list, so only
  // the icon's path is kept.
  Store("Zip2Sfx",
        {"CaptionEdit.Text", "AskUserARB.Checked", "AlwaysOverwriteARB.Checked",
         "SkipExtractionARB.Checked", "CmdLineCB.Checked", "FileListCB.Checked",
         "HideOverwriteCB.Checked", "AutoRunCB.Checked", "NoMsgShowCB.Checked",
         "LaunchCB.Checked", "MsgEdit.Text", "OkBttnRB.Checked", "OkCancelRB.Checked",
         "YesNoRB.Checked", "IconPathEdit.Text", "ExtractPathEdit.Text", "CommandEdit.Text"});

  IconBrowseAquaButton->OnClick = [this](QObject*) {
    // The current path goes in as the starting name and the chosen one comes back in the same
    // variable. On cancel the edit is left as it was.
    std::string name = TextOf(IconPathEdit);
    if (!ChooseFile({FileDialogKind::kOpen, "Open", "Icons (*.ico)|*.ico|All files|*", ""},
                    name)) {
      return;
    }
    SetTextOf(IconPathEdit, name);  // the edit's change shows it and resets the index
  };
  // Runs at each keystroke as well as after browsing. While the path names no existing file the
  // previous preview stays, so a half-typed path does not blank it.
  connect(IconPathEdit, &QLineEdit::textChanged, this, [this] {
    const std::string file = TextOf(IconPathEdit);
    if (!FileExists(file)) return;
    // The old index belonged to another file, so it goes back to the first image. The explicit
    // load that follows does not depend on SetValue raising OnChange, which matters when the index
    // was 0 already.
    IconSpinEdit->SetValue(0);
    LoadCustomIcon(file, 0);
  });
  IconSpinEdit->OnChange = [this](QObject*) {
    LoadCustomIcon(TextOf(IconPathEdit), static_cast<int>(IconSpinEdit->Value()));
  };
  // An empty result means no folder was chosen, and the present path, possibly the "><" marker, is
  // kept.
  ExtractPathBrowseAquaButton->OnClick = [this](QObject*) {
    const std::string folder = BrowseForFolder(this);
    if (!folder.empty()) SetTextOf(ExtractPathEdit, folder);
  };
  // The preview is loaded at show time, so it follows whatever path the edit holds by then.
  OnShow = [this](QObject*) { ShowStoredIcon(); };
}

// Preview and record are both cleared first, so each early return leaves an empty picture and an
// empty ShownIconFile() rather than the previous icon.
void TZipToSfxForm::LoadCustomIcon(const std::string& file, int index) {
  Image1->clear();
  shown_icon_.clear();
  QImageReader reader(QString::fromStdString(file));
  // Index 0 is read without a jump, because jumpToImage returns false for formats that do not
  // support it and a plain single image would then be refused. A negative index, or one the reader
  // cannot reach, shows nothing.
  if (index < 0 || (index > 0 && !reader.jumpToImage(index))) return;
  const QImage image = reader.read();
  if (image.isNull()) return;
  // Scaling ignores the aspect ratio, so an image of 64 by 32 is squeezed to fill the square.
  Image1->setPixmap(QPixmap::fromImage(image).scaled(32, 32));
  // Recorded only after a successful read, as in "/icons/app.ico,2" for the third image.
  shown_icon_ = file + "," + std::to_string(index);
}

// With no existing custom icon file, the preview falls back to the first image of the
// self-extractor module in the program's folder.
void TZipToSfxForm::ShowStoredIcon() {
  const std::string file = TextOf(IconPathEdit);
  if (FileExists(file)) {
    LoadCustomIcon(file, static_cast<int>(IconSpinEdit->Value()));
  } else {
    LoadCustomIcon(JoinPath(ProgramFolder(), "quarno.sfx"), 0);
  }
}

void TZipToSfxForm::FillOptions(SfxOptionsType& options) const {
  options.Caption = TextOf(CaptionEdit);
  // The three radio buttons become one number: 1 for always overwrite, 2 for skip, and 0 for
  // asking, which is also the result if none is checked.
  options.OverwriteMode = AlwaysOverwriteARB->Checked() ? 1 : SkipExtractionARB->Checked() ? 2 : 0;
  options.AskCmdLine = CmdLineCB->Checked();
  options.AskFiles = FileListCB->Checked();
  options.HideOverwriteBox = HideOverwriteCB->Checked();
  options.AutoRun = AutoRunCB->Checked();
  options.NoSuccessMsg = NoMsgShowCB->Checked();
  options.Message = TextOf(MsgEdit);
  options.DefaultDir = TextOf(ExtractPathEdit);
  options.CommandLine = TextOf(CommandEdit);
  // A path that names no existing file is passed as an empty string, matching the preview, which
  // does not show a custom icon in that case either.
  options.Icon = FileExists(TextOf(IconPathEdit)) ? TextOf(IconPathEdit) : std::string();
}

// Both labels are created without a path; they are public so that the opener can fill them in.
TSfxToZipForm::TSfxToZipForm(QWidget* parent)
    : TQuarnoDialog(parent, "TSfxToZipForm", QString(kLongCaption) + "Remove SFX Module", 420,
                    150) {
  AddLabel(this, "Self Extract Zip file location:", 8, 8);
  ExeLabel = AddPathLabel(this, "ExeLabel", 16, 26, 396);
  AddLabel(this, "Zip file location:", 8, 52);
  ZipLabel = AddPathLabel(this, "ZipLabel", 16, 70, 396);
  AddOkCancel("Remove SFX", 112);
}

}  // namespace quarno
