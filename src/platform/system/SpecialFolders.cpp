#include "platform/system/SpecialFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

std::optional<FolderItem> Home() {
  const QByteArray home = qgetenv("HOME");
  if (!home.isEmpty()) return FolderItem::FromNativeBytes(home);
  return FolderItem::FromNativePath(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

std::optional<FolderItem> Under(const std::optional<FolderItem>& base, std::initializer_list<const char*> names) {
  std::optional<FolderItem> item = base;
  for (const char* name : names) {
    if (!item) break;
    item = FolderItem::FromNativeBytes(item->NativeBytes() + '/' + name);
  }
  return item;
}

// A folder owned by us, mode 0700, that is no link: made when missing, refused when anything else.
std::optional<FolderItem> PrivateTemporary() {
  QByteArray base = qgetenv("TMPDIR");
  if (base.isEmpty() || !base.startsWith('/')) base = "/tmp";
  auto folder = FolderItem::FromNativeBytes(base + "/tavon-uninstaller-" + QByteArray::number(::getuid()));
  if (!folder) return std::nullopt;
  return PrivateFolder(*folder);
}

// Qt takes the documents folder from the user-dirs file, which it reads whole and would wait on for ever were
// a pipe put in its place: it is asked only when each place it may look holds no such file or a regular one of
// a real one's size. Otherwise the folder goes by its default name.
bool UserDirsFileCanBeRead() {
  std::vector<QByteArray> files;
  if (const QByteArray config = qgetenv("XDG_CONFIG_HOME"); !config.isEmpty()) files.push_back(config);
  if (const auto home = Home()) files.push_back(home->NativeBytes() + "/.config");
  return std::all_of(files.begin(), files.end(), [](const QByteArray& config) {
    struct stat st {};
    if (::stat((config + "/user-dirs.dirs").constData(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && st.st_size <= kMaxUserDirsBytes;
  });
}

}  // namespace

std::optional<FolderItem> PrivateFolder(const FolderItem& folder) {
  const QByteArray& path = folder.NativeBytes();
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0077) != 0) {
    return std::nullopt;
  }
  return folder;
}

std::optional<FolderItem> SpecialFolder(SpecialFolderKind kind) {
  switch (kind) {
    case SpecialFolderKind::Home:
      return Home();
    case SpecialFolderKind::Applications:
      return Under(Home(), {"Applications"});
    case SpecialFolderKind::Preferences:
      return Under(Home(), {"Library", "Preferences"});
    case SpecialFolderKind::ApplicationSupport:
      return Under(Home(), {"Library", "Application Support"});
    case SpecialFolderKind::Documents: {
      if (UserDirsFileCanBeRead()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!docs.isEmpty()) return FolderItem::FromNativePath(docs);
      }
      return Under(Home(), {"Documents"});
    }
    case SpecialFolderKind::Temporary:
      return PrivateTemporary();
  }
  return std::nullopt;
}

}  // namespace platform
