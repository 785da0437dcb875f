/*
 * Shows a fixed table of archive extensions with the program that now opens each one, and on OK
 * claims the ticked ones and gives up the unticked ones. Fill turns each table row into a list
 * item whose third column comes from CurrentOwner, which follows the classes root to an open
 * command and lets CommandOwner name its program. OkClicked compares that column with ProgramName,
 * so both must reduce a path to the same bare name. List items and table rows are paired by index,
 * so the list must keep the table's order.
 */
#include "app/dialogs/association_dialog.hpp"

#include <unistd.h>

#include <QFileIconProvider>
#include <QFileInfo>

#include "engine/ark_dir.hpp"
#include "engine/associations.hpp"
#include "engine/command_line.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// Keep kAssociationCount in step with the rows: with fewer rows than the count, the entries left
// over would hold null pointers, which Fill would use.
const AssociationRow kAssociationRows[kAssociationCount] = {
    {"A", "AR Tool File"},
    {"ACE", "ACE Archive"},
    {"AKS", "Archive Script"},
    {"ARC", "ARC Archive"},
    {"ARJ", "ARJ Archive"},
    {"B64", "Base64 Encode File"},
    {"BZ", "BZip2 Archive"},
    {"BZA", "BGA Archive"},
    {"BZ2", "BZip2 Archive"},
    {"CAB", "Cabinet Archive"},
    {"CPIO", "CPIO Archive"},
    {"CZIP", "CZIP Archive"},
    {"DEB", "Debian Package File"},
    {"ENC", "UUencode File"},
    {"GCA", "General Compression Archive"},
    {"GZ", "GNU ZIP Archive"},
    {"GZA", "BGA Archive"},
    {"JAR", "Java Archive"},
    {"LHA", "LHA Archive"},
    {"LIB", "AR Tool File"},
    {"LZH", "LHA Archive"},
    {"LZS", "LHA Archive"},
    {"PAK", "Quake Pack Archive"},
    {"PK3", "PK3 Archive"},
    {"RAR", "RAR Archive"},
    {"RPM", "Red Hat Package Manager File"},
    {"RS", "ReSource Archive"},
    {"TAR", "Tape Archive"},
    {"TAZ", "TAR.Z Archive"},
    {"TB2", "TAR.BZ2 Archive"},
    {"TBZ", "TAR.BZ2 Archive"},
    {"TBZ2", "TAR.BZ2 Archive"},
    {"TGZ", "TAR.GZ Archive"},
    {"TZ", "TAR.Z Archive"},
    {"UU", "UUencode File"},
    {"UUE", "UUencode File"},
    {"WAD", "Quake Wad Archive"},
    {"WMZ", "Windows Media Player Skin Archive"},
    {"WSZ", "Winamp Skinz Archive"},
    {"XXE", "XXencode File"},
    {"YZ1", "Yamazaki Zipper Archive"},
    {"Z", "Z Archive"},
    {"ZIP", "ZIP Archive"},
};

namespace {

std::string WithoutExtension(const std::string& name) {
  return name.substr(0, name.size() - ExtractFileExt(name).size());
}

}  // namespace

// With "C:\Tools\View.exe" %1 in quotes as shown, the text before .EXE is cut out, its opening
// quote dropped and the folders removed, which leaves VIEW.
std::string CommandOwner(const std::string& command) {
  const std::string upper = UpperCase(command);
  if (upper.empty()) return {};
  const size_t exe = upper.find(".EXE");
  if (exe != std::string::npos) {
    std::string program = upper.substr(0, exe);
    if (!program.empty() && program.front() == '"') program.erase(0, 1);
    // Both separators: commands written on either kind of system.
    const size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? program : program.substr(slash + 1);
  }
  // The command is split as written, not in upper case, and only the name found is raised:
  // /opt/bin/viewer %f gives VIEWER.
  const std::vector<std::string> arguments = SplitCommandLine(command);
  if (arguments.empty()) return upper;
  return UpperCase(WithoutExtension(ExtractFileName(arguments.front())));
}

std::string CurrentOwner(const std::string& extension) {
  const std::string type = GetExtFileType(extension);
  // Without a type name the path below would start at "\Shell" and belong to no type, so the owner
  // is empty.
  if (type.empty()) return {};
  return CommandOwner(RegReadString(HKEY_CLASSES_ROOT, type + "\\Shell\\Open\\Command", ""));
}

// own_engine_ is declared before engine_ and so is initialised first; engine_ can then point at
// the private engine when the caller passes none.
TAssociationForm::TAssociationForm(TArkDir* engine, QWidget* parent)
    : TQuarnoDialog(parent, "TAssociationForm",
                    QString(kLongCaption) + "Change Association", 480, 420),
      own_engine_(engine ? nullptr : std::make_unique<TArkDir>()),
      engine_(engine ? engine : own_engine_.get()),
      ProgramPath(ProgramFile()) {
  ExtensionsListView = new QTreeWidget(this);
  ExtensionsListView->setObjectName("ExtensionsListView");
  ExtensionsListView->setHeaderLabels({"Extension", "Type", "Current Association"});
  ExtensionsListView->setColumnWidth(0, 80);
  ExtensionsListView->setColumnWidth(1, 180);
  ExtensionsListView->setColumnWidth(2, 180);
  ExtensionsListView->setRootIsDecorated(false);
  ExtensionsListView->setGeometry(8, 8, 464, 300);
  CheckAllAquaButton = AddButton(this, "CheckAllAquaButton", "Check All", 8, 316, 90);
  // Each button starts from the real right edge of the one before, since AddButton may widen it.
  // right() is the last pixel inside, so 8 + 90 gives 97, the next x is 104 and the gap is 6
  // pixels.
  UncheckAllAquaButton = AddButton(this, "UncheckAllAquaButton", "Uncheck All",
                                   CheckAllAquaButton->geometry().right() + 7, 316, 90);
  InvertAquaButton = AddButton(this, "InvertAquaButton", "Invert",
                               UncheckAllAquaButton->geometry().right() + 7, 316, 90);
  NeverShowAquaCheckBox =
      AddCheck(this, "NeverShowAquaCheckBox", "Never show at startup", 8, 352, 200);
  AddOkCancelAt("OK", width() - 312, width() - 154, 384, "OKAquaButton", "CancelAquaButton",
              "Cancel", 146);
  CheckAllAquaButton->OnClick = [this](QObject*) { SetAll(Qt::Checked, false); };
  UncheckAllAquaButton->OnClick = [this](QObject*) { SetAll(Qt::Unchecked, false); };
  InvertAquaButton->OnClick = [this](QObject*) { SetAll(Qt::Checked, true); };
  OnShow = [this](QObject*) { Fill(); };
}

// Defined here because the header only declares TArkDir, and the unique_ptr needs the full type to
// delete it.
TAssociationForm::~TAssociationForm() = default;

std::string TAssociationForm::ProgramName() const {
  return UpperCase(WithoutExtension(ExtractFileName(ProgramPath)));
}

void TAssociationForm::Fill() {
  ExtensionsListView->clear();
  QFileIconProvider icons;
  for (const AssociationRow& row : kAssociationRows) {
    auto* item = new QTreeWidgetItem(
        {QString(".") + row.extension, row.description,
         QString::fromStdString(CurrentOwner(row.extension))});
    item->setIcon(0, icons.icon(QFileInfo(QString("x.") + QString(row.extension).toLower())));
    // Every row starts ticked whoever owns it, so OK without any change claims all the extensions
    // not yet ours.
    item->setCheckState(0, Qt::Checked);
    ExtensionsListView->addTopLevelItem(item);
  }
}

// The match is exact: pass the extension without its dot and in the table's upper case. The result
// is null for an unknown extension or before Fill has run.
QTreeWidgetItem* TAssociationForm::Row(const std::string& extension) const {
  for (int i = 0; i < ExtensionsListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ExtensionsListView->topLevelItem(i);
    if (item->text(0).toStdString() == "." + extension) return item;
  }
  return nullptr;
}

// When invert is true each row flips its own tick and state is ignored.
void TAssociationForm::SetAll(Qt::CheckState state, bool invert) {
  for (int i = 0; i < ExtensionsListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ExtensionsListView->topLevelItem(i);
    if (invert) {
      item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    } else {
      item->setCheckState(0, state);
    }
  }
}

// Only two cases change anything: ticked but not ours is claimed, unticked but ours is released.
// An unticked extension that belongs to another program is left alone.
void TAssociationForm::OkClicked() {
  const std::string program = ProgramName();
  try {
    for (int i = 0; i < ExtensionsListView->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = ExtensionsListView->topLevelItem(i);
      const AssociationRow& row = kAssociationRows[i];
      // The owner compared is the one read when the list was filled, not a fresh look at the
      // registry.
      const bool ours = SameText(item->text(2).toStdString(), program);
      const bool ticked = item->checkState(0) == Qt::Checked;
      if (ticked && !ours) {
        AssociateExt(*engine_, row.extension, ProgramPath, row.description, ProgramPath);
      } else if (!ticked && ours) {
        UnassociateExt(*engine_, row.extension);
      }
    }
    NotifyAssociationChanged(*engine_);
    TRegistry registry;
    if (registry.OpenKey("Software\\Quarno\\General", true)) {
      // The box says "never" while the stored value says "show again", hence the negation.
      registry.WriteBool("AssocShowAgain", !NeverShowAquaCheckBox->Checked());
    }
  } catch (const Exception& e) {
    ShowMessage(e.Message());
    // On failure the dialog stays open; nothing here takes back the rows already handled.
    return;
  }
  CloseWith(mrOk);
}

}  // namespace quarno
