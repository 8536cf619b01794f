#include "platform/system/WorkspaceIcon.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include "platform/system/Scheduler.h"

namespace platform {

namespace {

QString IconNameOf(const QMimeType& type) {
  const QString name = type.iconName();
  return name.isEmpty() ? type.genericIconName() : name;
}

// What the item's icon depends on: a MIME type's name for a folder, else the name that the file is typed by.
struct IconKey {
  bool folder;
  QString name;
};

IconKey KeyOf(const FolderItem& item) {
  // A link to a folder looks like a folder on the desktop too; an application package is one thing, the
  // application, and looks like one.
  const QString name = item.Name();
  if (item.IsFolder() || QFileInfo(item.NativePath()).isDir()) {
    const bool package = name.size() > 4 && name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive);
    return {true, package ? QStringLiteral("application/x-executable") : QStringLiteral("inode/directory")};
  }
  // By the whole name, as the desktop types a file by the longest of its type database's patterns that the name
  // matches ("g.tar.gz" a compressed tar, "CMakeLists.txt" a CMake file); by name only, since reading the
  // contents of every listed file would be slow and could block.
  return {false, name};
}

QString IconNameFor(const IconKey& key) {
  const QMimeDatabase database;
  return IconNameOf(key.folder ? database.mimeTypeForName(key.name)
                               : database.mimeTypeForFile(key.name, QMimeDatabase::MatchExtension));
}

// The generic icon name of the type whose icon name this is; themes often have only the generic ones.
QString GenericIconName(const QString& iconName) {
  static const QHash<QString, QString> generic = [] {
    QHash<QString, QString> map;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) map.insert(type.iconName(), type.genericIconName());
    return map;
  }();
  return generic.value(iconName);
}

// The image scaled to fit a size by size square, centred on a transparent one.
QImage Fit(const QImage& image, int size) {
  if (image.isNull() || image.size() == QSize(size, size)) return image;
  QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&square);
  painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
  return square;
}

QImage ThemeImage(const QString& name, int size) {
  if (name.isEmpty() || !QIcon::hasThemeIcon(name)) return {};
  QImage image = QIcon::fromTheme(name).pixmap(size, size).toImage();
  image.setDevicePixelRatio(1.0);
  return Fit(image, size);
}

}  // namespace

QString WorkspaceIconName(const FolderItem& item) { return IconNameFor(KeyOf(item)); }

QString WorkspaceIconNames::Of(const FolderItem& item) {
  const IconKey key = KeyOf(item);
  // Folder types are named with a "/", which no file name holds.
  const QString type = key.folder ? key.name : QStringLiteral("/") + key.name;
  auto known = byKey_.constFind(type);
  if (known == byKey_.cend()) known = byKey_.insert(type, IconNameFor(key));
  return *known;
}

QImage RenderPicture(const Picture& picture, int size) {
  AssertMainThread("RenderPicture");
  if (size <= 0) return {};
  if (!picture.themeIconName.isEmpty()) {
    QImage themed = ThemeImage(picture.themeIconName, size);
    if (themed.isNull()) themed = ThemeImage(GenericIconName(picture.themeIconName), size);
    if (!themed.isNull()) return themed;
  }
  return Fit(picture.image, size);
}

}  // namespace platform
