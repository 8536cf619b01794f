#include <QPainter>
#include <mutex>

#include "platform/system/Bundle.h"
#include "platform/system/Streams.h"
#include "platform/system/WorkspaceIcon.h"
#include "shared/Globals.h"

namespace Globals {

namespace {

// The bundle's pictures are small; a larger file is not one of them.
constexpr qint64 kMaxPictureBytes = 1024 * 1024;

// A picture loaded once from the bundle's resources and shared by every caller. A failed load stores
// nothing, so the next call tries again.
struct BundlePicture {
  const char* fileName;
  std::mutex mutex;
  std::optional<platform::Picture> picture;
};

std::optional<platform::Picture> Load(const QString& fileName) {
  const auto resources = platform::ResourcesFolder();
  const auto file = resources ? resources->Child(fileName) : std::nullopt;
  const auto bytes = file ? platform::ReadRegularFile(*file, kMaxPictureBytes) : std::nullopt;
  if (!bytes) return std::nullopt;
  QImage image;
  if (!image.loadFromData(*bytes, "PNG")) return std::nullopt;
  return platform::Picture{std::move(image), {}};
}

std::optional<platform::Picture> Cached(BundlePicture& cache) {
  const std::lock_guard lock(cache.mutex);
  if (!cache.picture) cache.picture = Load(QString::fromLatin1(cache.fileName));
  return cache.picture;
}

}  // namespace

std::optional<platform::Picture> docIcon16() {
  static BundlePicture cache{"docIcon16.png", {}, {}};
  return Cached(cache);
}

std::optional<platform::Picture> folderIcon16() {
  static BundlePicture cache{"folderIcon16.png", {}, {}};
  return Cached(cache);
}

QString gExtractExtnCocoa(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && path[end - 1] == QLatin1Char('/')) --end;
  const QStringView trimmed = QStringView(path).left(end);
  const QStringView component = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
  // A name that only starts with "." is a hidden name, not an extension.
  const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? component.mid(dot + 1).toString() : QString();
}

platform::Picture NSImageToPicture(const platform::Picture& image, int width, int height) {
  platform::Picture picture;
  picture.themeIconName = image.themeIconName;
  if (width <= 0 || height <= 0) return picture;
  picture.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.image.fill(Qt::transparent);
  if (!image.image.isNull()) {
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width, height), image.image);
  }
  return picture;
}

namespace {

platform::Picture ListIcon(const platform::FolderItem& item, const QString& themeIconName) {
  const QString extension = gExtractExtnCocoa(item.NativePath());
  const bool plainFolder = item.IsFolder() && extension.compare(QLatin1String("app"), Qt::CaseInsensitive) != 0;
  const std::optional<platform::Picture> fallback = plainFolder ? folderIcon16() : docIcon16();
  // The theme is read on the main thread when the row is drawn; the bundle picture stands in where it has
  // no icon.
  platform::Picture picture;
  if (fallback) picture.image = fallback->image;
  picture.themeIconName = themeIconName;
  return picture;
}

}  // namespace

platform::Picture gMakeListFolIcon(const platform::FolderItem& item) {
  return ListIcon(item, platform::WorkspaceIconName(item));
}

platform::Picture gMakeListFolIcon(const platform::FolderItem& item, platform::WorkspaceIconNames& iconNames) {
  return ListIcon(item, iconNames.Of(item));
}

}  // namespace Globals
