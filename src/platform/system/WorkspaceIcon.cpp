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

QMimeType TypeOf(const FolderItem& item) {
  const QMimeDatabase database;
  // A link to a folder looks like a folder on the desktop too; an application package is one thing, the
  // application, and looks like one.
  if (item.IsFolder() || QFileInfo(item.NativePath()).isDir()) {
    const bool package = item.Name().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive) && item.Name().size() > 4;
    return database.mimeTypeForName(package ? QStringLiteral("application/x-executable")
                                            : QStringLiteral("inode/directory"));
  }
  // By name only: reading the contents of every listed file would be slow and could block.
  return database.mimeTypeForFile(item.NativePath(), QMimeDatabase::MatchExtension);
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

QString WorkspaceIconName(const FolderItem& item) {
  const QMimeType type = TypeOf(item);
  const QString name = type.iconName();
  return name.isEmpty() ? type.genericIconName() : name;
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
