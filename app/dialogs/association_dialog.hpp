// The association dialog: registers the program as the owner of the archive
// extensions that are ticked, and gives up those unticked, through the engine's
// association layer (class keys, desktop entry and media-type defaults).
#pragma once

#include <memory>
#include <string>

#include <QTreeWidget>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TArkDir;

struct AssociationRow {
  const char* extension;  // without the dot
  const char* description;
};
inline constexpr int kAssociationCount = 43;
extern const AssociationRow kAssociationRows[kAssociationCount];

// The owner shown for a command: before ".EXE" the file-name part, upper case,
// without a leading quote; a command without ".EXE" names its program by its
// first argument (programs here carry no extension). "" for no command.
std::string CommandOwner(const std::string& command);
// The owner of the extension (without dot) as the classes root records it.
std::string CurrentOwner(const std::string& extension);

class TAssociationForm : public TQuarnoDialog {
 public:
  // engine: the engine whose association routines are used; a private one
  // when null.
  explicit TAssociationForm(TArkDir* engine, QWidget* parent = nullptr);
  ~TAssociationForm() override;

  QTreeWidget* ExtensionsListView;
  TQyAqua* CheckAllAquaButton;
  TQyAqua* UncheckAllAquaButton;
  TQyAqua* InvertAquaButton;
  TQyAquaCheckBox* NeverShowAquaCheckBox;

  // The program registered: its path is the command and the icon source.
  std::string ProgramPath;

  QTreeWidgetItem* Row(const std::string& extension) const;

 protected:
  void OkClicked() override;

 private:
  void Fill();
  void SetAll(Qt::CheckState state, bool invert);
  std::string ProgramName() const;

  std::unique_ptr<TArkDir> own_engine_;
  TArkDir* engine_;
};

}  // namespace quarno
