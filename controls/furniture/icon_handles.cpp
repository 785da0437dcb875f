/*
 * Builds display icons from the bytes of an icon file and carries those bytes through the
 * clipboard. The type field of the header decides the path: the application's own icon, an image
 * decoded by the icon stream reader and stretched, or a picture handed to Qt's loaders. Clipboard
 * transfer moves the raw file bytes, so every image in the file survives a copy and paste.
 */
#include "controls/furniture/icon_handles.hpp"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include "controls/furniture/icon_stream.hpp"

namespace quarno {

const char* const kIconMimeType = "application/x-quarno-icon";

int ScreenColorDepth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->depth() > 0 ? screen->depth() : 24;
}

namespace {

QIcon DefaultApplicationIcon() {
  // Window icons and styles need a full QApplication; under a plainer application object, or none,
  // the result is a null icon.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (!QApplication::windowIcon().isNull()) return QApplication::windowIcon();
    return app->style()->standardIcon(QStyle::SP_DesktopIcon);
  }
  return QIcon();
}

}  // namespace

// The error text is written only on failure; after a success the caller's string keeps what it
// held.
QIcon IconHandleFromPicture(const std::string& icon_file, int bits_per_pixel, std::string* error) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(icon_file.data());
  IconFileHeader header;
  std::string why;
  if (!ReadIconHeader(bytes, icon_file.size(), header)) {
    why = "Not an icon file";
  } else if (header.Type == 0) {
    return DefaultApplicationIcon();
  } else if (header.Type == 1) {
    IconImage image;
    if (DecodeIconStream(bytes, icon_file.size(), WantedIconColors(bits_per_pixel), image, why)) {
      // Scaling ignores the aspect ratio, so a 48 x 24 image also becomes 32 x 32.
      return QIcon(QPixmap::fromImage(image.Color.scaled(kStandardIconSize, kStandardIconSize)));
    }
  } else {
    // A cursor keeps the picture it has.
    QImage cursor;
    // fromRawData does not copy; that suffices because icon_file outlives the load.
    if (cursor.loadFromData(QByteArray::fromRawData(icon_file.data(),
                                                    static_cast<int>(icon_file.size())))) {
      return QIcon(QPixmap::fromImage(cursor));
    }
    why = "Cursor picture cannot be read";
  }
  if (error != nullptr) *error = why;
  return QIcon();
}

QIcon IconHandleFromPicture(const std::string& icon_file, std::string* error) {
  return IconHandleFromPicture(icon_file, ScreenColorDepth(), error);
}

QSize IconSize(const QIcon& icon) {
  const QList<QSize> sizes = icon.availableSizes();
  if (sizes.isEmpty()) return QSize(kStandardIconSize, kStandardIconSize);
  return sizes.first();
}

void SetIconMimeData(QMimeData& data, const std::string& icon_file) {
  data.setData(kIconMimeType, QByteArray(icon_file.data(), static_cast<int>(icon_file.size())));
}

// When the format is absent, icon_file is left untouched. The explicit length keeps zero bytes
// inside the file.
bool IconFileFromMimeData(const QMimeData& data, std::string& icon_file) {
  if (!data.hasFormat(kIconMimeType)) return false;
  const QByteArray bytes = data.data(kIconMimeType);
  icon_file.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

}  // namespace quarno
