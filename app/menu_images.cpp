#include "app/menu_images.hpp"

#include <QIcon>
#include <QPainter>
#include <QStyle>

#include "platform/gui/colors.hpp"

namespace quarno {

namespace {

constexpr QStyle::StandardPixmap kPictures[kImgChecked] = {
    QStyle::SP_FileIcon,                // New Archive
    QStyle::SP_DialogOpenButton,        // Open Archive
    QStyle::SP_DialogCloseButton,       // Close Archive
    QStyle::SP_ArrowForward,            // Move Archive
    QStyle::SP_DialogSaveButton,        // Copy Archive
    QStyle::SP_TrashIcon,               // Delete
    QStyle::SP_DialogDiscardButton,     // Wipe
    QStyle::SP_DriveNetIcon,            // Mail
    QStyle::SP_FileDialogContentsView,  // Export
    QStyle::SP_FileDialogDetailedView,  // Print
    QStyle::SP_FileDialogInfoView,      // Print Preview
    QStyle::SP_TitleBarCloseButton,     // Exit
    QStyle::SP_DialogResetButton,       // Cut
    QStyle::SP_FileLinkIcon,            // Copy
    QStyle::SP_DialogApplyButton,       // Paste
    QStyle::SP_MessageBoxInformation,   // Properties
    QStyle::SP_FileDialogNewFolder,     // Create New Folder
    QStyle::SP_DirLinkIcon,             // Create Shortcut
    QStyle::SP_DialogYesToAllButton,    // Select All
    QStyle::SP_BrowserReload,           // Refresh
    QStyle::SP_ArrowDown,               // Add Files
    QStyle::SP_ArrowUp,                 // Extract Files
    QStyle::SP_FileDialogListView,      // View
    QStyle::SP_MediaPlay,               // Run
    QStyle::SP_DialogYesButton,         // Test
    QStyle::SP_MessageBoxWarning,       // Scan
    QStyle::SP_ComputerIcon,            // Options
    QStyle::SP_DirLinkOpenIcon,         // Associations
    QStyle::SP_DirHomeIcon,             // Add Bookmark
    QStyle::SP_DialogHelpButton,        // Help Topics
    QStyle::SP_DesktopIcon,             // Web Site
    QStyle::SP_MessageBoxQuestion,      // About
    QStyle::SP_CommandLink,             // Run script
};

QImage OnFace(const QIcon& icon) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(ToQColor(clBtnFace));
  if (!icon.isNull()) {
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, 16, 16));
  }
  // The corner names the transparent colour.
  image.setPixelColor(0, 15, ToQColor(clBtnFace));
  return image;
}

// A black tick, as a checked option shows it.
QImage Tick() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(ToQColor(clBtnFace));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(QPoint(3, 8), QPoint(6, 11));
  painter.drawLine(QPoint(6, 11), QPoint(12, 4));
  painter.end();
  image.setPixelColor(0, 15, ToQColor(clBtnFace));
  return image;
}

}  // namespace

TImageList* BuildMenuImages(QObject* owner, const QStyle& style) {
  auto* images = new TImageList(owner);
  images->setObjectName("MenuImageList");
  for (QStyle::StandardPixmap picture : kPictures) images->Add(OnFace(style.standardIcon(picture)));
  images->Add(Tick());
  return images;
}

}  // namespace quarno
