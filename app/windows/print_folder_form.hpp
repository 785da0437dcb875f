// The "Print Folder" dialog: font, size, paper orientation, printer set-up,
// icons and row shading for printing or previewing the list the main window
// shows.
#pragma once

#include <QTreeView>

#include "app/dialogs/dialog_base.hpp"
#include "app/windows/listing_printer.hpp"

class QTreeView;

namespace quarno {

class TQyAquaFontCombo;

class TfmPrintDir : public TQuarnoDialog {
 public:
  // The action button reads "Print" or "Preview".
  TfmPrintDir(QWidget* parent, bool preview);

  TQyAquaFontCombo* fcbName;
  TQyAquaComboList* edSize;
  TQyAquaComboList* cbOrientation;
  TQyAqua* btnPrinter;
  TQyAquaCheckBox* cbImages;
  TQyAquaCheckBox* cbColorRows;
  TPreviewPrinter PP;

  // The choices as the listing uses them.
  TListingStyle Style(const QString& caption) const;
};

// Asks for the listing's look, then prints or previews the file-system list
// in file-system mode and the member list otherwise. False when cancelled.
bool PrintFolderListing(QWidget* owner, const QTreeView* file_list, const QTreeView* member_list,
                        bool file_system_mode, bool preview, const QString& caption);

}  // namespace quarno
