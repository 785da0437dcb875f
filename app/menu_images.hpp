// The pictures beside the main menu's captions, one image list the drawn menu
// reads by index. Index 33 is the tick a checked option shows in place of a
// check mark.
#pragma once

#include "platform/gui/image_list.hpp"

class QStyle;

namespace quarno {

enum MenuImage : int {
  kImgNewArchive, kImgOpenArchive, kImgCloseArchive, kImgMoveArchive, kImgCopyArchive,
  kImgDelete, kImgWipe, kImgMail, kImgExport, kImgPrint,
  kImgPrintPreview, kImgExit, kImgCut, kImgCopy, kImgPaste,
  kImgProperties, kImgNewFolder, kImgShortcut, kImgSelectAll, kImgRefresh,
  kImgAddFiles, kImgExtract, kImgView, kImgRun, kImgTest,
  kImgScan, kImgOptions, kImgAssociations, kImgBookmark, kImgHelp,
  kImgWebSite, kImgAbout, kImgScript,
  kImgChecked = 33,
  kMenuImageCount
};

// The list, 16 x 16, filled from the style's standard pictures; each picture
// stands on the menu's face colour, which its bottom-left pixel names as the
// transparent colour.
TImageList* BuildMenuImages(QObject* owner, const QStyle& style);

}  // namespace quarno
