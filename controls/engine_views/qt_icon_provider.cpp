/*
 * Makes icons and a type name from an extension alone, through a sample path that need not exist.
 */
#include "controls/engine_views/qt_icon_provider.hpp"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quarno {

std::string QtIconProvider::AddIcons(const std::string& extension) {
  // The icon of a file of that kind; the file need not exist.
  const QFileInfo sample(QStringLiteral("/nonexistent/sample") + QString::fromStdString(extension));
  QIcon icon = QFileIconProvider().icon(sample);
  // An icon is stored even for an unknown kind, so both lists grow by one on each call and one
  // index serves both.
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  small_.push_back(QIcon(icon.pixmap(16, 16)));
  large_.push_back(QIcon(icon.pixmap(32, 32)));
  const QMimeType type = QMimeDatabase().mimeTypeForFile(sample.fileName(),
                                                         QMimeDatabase::MatchExtension);
  // The default MIME type means nothing matched, hence an empty name.
  return type.isDefault() ? std::string() : type.comment().toStdString();
}

void QtIconProvider::ClearIcons() {
  small_.clear();
  large_.clear();
}

void InstallQtIconProvider() {
  SetIconProviderFactory([] { return std::make_shared<QtIconProvider>(); });
}

}  // namespace quarno
