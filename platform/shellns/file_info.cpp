/*
 * Finds out what the views show for a file: its icon index, type name, attributes, size and time
 * text. The icon functions share one registry, which makes an icon when its key is first asked for
 * and gives the same index from then on. Nothing is removed from it, so an index stays good for
 * IconAt. Types are judged by the file name through one MIME database, without reading the
 * contents.
 */
#include "platform/shellns/file_info.hpp"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>

namespace quarno {
namespace {

// Icons are registered by a key (a type's icon name or a place) and keep
// their index for the run, as a system image list does.
struct IconRegistry {
  std::mutex lock;
  std::vector<QIcon> icons;
  std::map<std::string, int> by_key;

  // The lock is held while `make` runs, so two threads cannot add the same key twice. The mutex is
  // not recursive: `make` must not call back into the registry.
  int IndexOf(const std::string& key, const std::function<QIcon()>& make) {
    std::lock_guard<std::mutex> guard(lock);
    auto found = by_key.find(key);
    if (found != by_key.end()) return found->second;
    icons.push_back(make());
    int index = static_cast<int>(icons.size()) - 1;
    by_key.emplace(key, index);
    return index;
  }
};

IconRegistry& Registry() {
  static IconRegistry registry;
  return registry;
}

QIcon ProviderIcon(QAbstractFileIconProvider::IconType type) {
  static QFileIconProvider provider;
  return provider.icon(type);
}

QIcon ThemeOr(const QString& name, QAbstractFileIconProvider::IconType fallback) {
  QIcon icon = QIcon::fromTheme(name);
  return icon.isNull() ? ProviderIcon(fallback) : icon;
}

int IconOfType(const QMimeType& type) {
  QString name = type.iconName();
  // Types with the same icon name share one index. The prefix keeps these keys apart from the
  // folder and place keys.
  return Registry().IndexOf("mime:" + name.toStdString(), [&] {
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? ProviderIcon(QAbstractFileIconProvider::File) : icon;
  });
}

int FolderIcon(bool open) {
  return Registry().IndexOf(open ? "folder-open" : "folder", [open] {
    return ThemeOr(open ? "folder-open" : "folder", QAbstractFileIconProvider::Folder);
  });
}

QMimeDatabase& Mimes() {
  static QMimeDatabase database;
  return database;
}

}  // namespace

bool FindFileData(const std::string& path, FindData& data) {
  data = FindData();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  data.is_link = S_ISLNK(st.st_mode);
  if (data.is_link) {
    struct stat target;
    // When the target cannot be reached, `st` keeps what lstat told about the link itself. A
    // dangling link is then neither folder nor regular file and gets the system attribute below.
    if (::stat(path.c_str(), &target) == 0) st = target;
  }
  data.found = true;
  data.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
  data.modified = static_cast<std::int64_t>(st.st_mtime);
  if (S_ISDIR(st.st_mode)) data.attributes |= kFileAttributeDirectory;
  if (!(st.st_mode & S_IWUSR)) data.attributes |= kFileAttributeReadOnly;
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the first character is tested:
  // ".profile" is hidden. A path that ends in a slash has nothing after it and is not marked
  // hidden.
  size_t slash = path.rfind('/');
  if (path.size() > slash + 1 && path[slash + 1] == '.') data.attributes |= kFileAttributeHidden;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) data.attributes |= kFileAttributeSystem;
  // Normal stands for no other attribute, so it is not combined with the others.
  if (data.attributes == 0) data.attributes = kFileAttributeNormal;
  return true;
}

int IconIndexOfPath(const std::string& path, bool open) {
  struct stat st;
  // stat follows links, so a link to a folder gets the folder icon. A path that cannot be read
  // goes on to be judged by its name.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FolderIcon(open);
  return IconOfType(Mimes().mimeTypeForFile(QString::fromStdString(path),
                                            QMimeDatabase::MatchExtension));
}

int IconIndexByName(const std::string& name, bool folder) {
  if (folder) return FolderIcon(false);
  return IconOfType(Mimes().mimeTypeForFile(QString::fromStdString(name),
                                            QMimeDatabase::MatchExtension));
}

int IconIndexOfPlace(PlaceIcon place) {
  using T = QAbstractFileIconProvider;
  switch (place) {
    case PlaceIcon::kDesktop:
      return Registry().IndexOf("place:desktop", [] { return ThemeOr("user-desktop", T::Desktop); });
    case PlaceIcon::kComputer:
      return Registry().IndexOf("place:computer", [] { return ThemeOr("computer", T::Computer); });
    case PlaceIcon::kHome:
      return Registry().IndexOf("place:home", [] { return ThemeOr("user-home", T::Folder); });
    case PlaceIcon::kTrash:
      return Registry().IndexOf("place:trash", [] { return ThemeOr("user-trash", T::Trashcan); });
    case PlaceIcon::kVolume:
      return Registry().IndexOf("place:volume", [] { return ThemeOr("drive-harddisk", T::Drive); });
    case PlaceIcon::kNetwork:
      return Registry().IndexOf("place:network", [] { return ThemeOr("network-server", T::Network); });
  }
  // Reached just for a value outside the enum; IconAt answers -1 with a null icon.
  return -1;
}

QIcon IconAt(int index) {
  IconRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (index < 0 || index >= static_cast<int>(registry.icons.size())) return QIcon();
  // Copied out under the lock, because a new icon may move the vector's storage.
  return registry.icons[static_cast<size_t>(index)];
}

int IconCount() {
  std::lock_guard<std::mutex> guard(Registry().lock);
  return static_cast<int>(Registry().icons.size());
}

std::string TypeNameOfPath(const std::string& path, bool folder) {
  if (folder) return "Folder";
  QMimeType type =
      Mimes().mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
  // The default type means no type is known for the name.
  if (!type.isValid() || type.isDefault()) return {};
  return type.comment().toStdString();
}

std::string FormatFileTime(std::int64_t unix_seconds) {
  QDateTime time = QDateTime::fromSecsSinceEpoch(unix_seconds);
  QLocale locale;
  return (locale.toString(time.date(), QLocale::ShortFormat) + " " +
          locale.toString(time.time(), QLocale::LongFormat))
      .toStdString();
}

}  // namespace quarno
