#include "platform/system/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/system/SpecialFolders.h"
#include "platform/system/Streams.h"

namespace platform {

namespace {

// An info file is a few lines; anything larger is not one of ours.
constexpr qint64 kMaxInfoBytes = 64 * 1024;

// The original path an info file records, its percent-encoding undone; empty when it records none.
QByteArray RecordedPath(const QByteArray& info) {
  for (const QByteArray& line : info.split('\n')) {
    if (line.startsWith("Path=")) return WithoutTrailingSlashes(QByteArray::fromPercentEncoding(line.mid(5).trimmed()));
  }
  return {};
}

std::chrono::system_clock::time_point ModificationTime(const struct stat& st) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

}  // namespace

std::optional<FolderItem> HomeTrashFolder() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  if (!data.startsWith('/')) {
    const auto home = SpecialFolder(SpecialFolderKind::Home);
    if (!home) return std::nullopt;
    data = home->NativeBytes() + "/.local/share";
  }
  return FolderItem::FromNativeBytes(data + "/Trash");
}

int DropUnfinishedTrashInfo(const QByteArray& path, std::chrono::system_clock::time_point since) {
  const QByteArray original = WithoutTrailingSlashes(path);
  struct stat st {};
  if (::lstat(original.constData(), &st) != 0) return 0;
  const auto trash = HomeTrashFolder();
  if (!trash) return 0;
  const QByteArray infoFolder = trash->NativeBytes() + "/info/";
  const QByteArray filesFolder = trash->NativeBytes() + "/files/";
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(infoFolder.constData()), &::closedir);
  if (!dir) return 0;
  // File times can be coarser than the clock.
  const auto earliest = since - std::chrono::seconds(2);
  int dropped = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray name(entry->d_name);
    if (!name.endsWith(".trashinfo") || name.size() == 10) continue;
    const QByteArray infoPath = infoFolder + name;
    if (::lstat(infoPath.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ModificationTime(st) < earliest) continue;
    const QByteArray filePath = filesFolder + name.chopped(10);
    if (::lstat(filePath.constData(), &st) == 0) continue;
    const auto info = FolderItem::FromNativeBytes(infoPath);
    const auto text = info ? ReadRegularFile(*info, kMaxInfoBytes) : std::nullopt;
    if (!text) continue;
    // An empty one was made but cut off before its text was written.
    if (!text->isEmpty() && RecordedPath(*text) != original) continue;
    if (::unlink(infoPath.constData()) == 0) ++dropped;
  }
  return dropped;
}

}  // namespace platform
