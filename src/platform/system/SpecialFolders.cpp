#include "platform/system/SpecialFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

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

// The documents folder as Qt would answer it, from the user-dirs file read here: Qt reads the file whole and
// would wait for good on a pipe put in its place, so it is never asked. None when the file cannot be trusted.
std::optional<FolderItem> DocumentsFolder() {
  QByteArray config = qgetenv("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QFile::encodeName(QDir::homePath()) + "/.config";
  const auto text = ReadUserDirsFile(config + "/user-dirs.dirs");
  if (!text) return std::nullopt;
  QByteArray folder;
  for (const auto& [name, value] : UserDirsAsQt(*text)) {
    if (name == "DOCUMENTS") folder = value;
  }
  if (folder.isEmpty()) folder = QFile::encodeName(QDir::homePath()) + "/Documents";
  return FolderItem::FromNativeBytes(folder);
}

}  // namespace

std::optional<QByteArray> ReadUserDirsFile(const QByteArray& path, struct stat* state) {
  struct stat st {};
  // Looked at before it is opened: opening a device may do something of its own.
  if (::stat(path.constData(), &st) != 0) return QByteArray();
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxUserDirsBytes) return std::nullopt;
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file gone meanwhile, or one that no reader of the user's may read, names nothing.
  if (fd < 0) return errno == ENOENT || errno == EACCES ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
  std::optional<QByteArray> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (state != nullptr) *state = st;
    text.emplace();
    char buffer[16384];
    while (text->size() <= kMaxUserDirsBytes) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text->append(buffer, n);
    }
    if (text->size() > kMaxUserDirsBytes) text.reset();
  }
  ::close(fd);
  return text;
}

QList<std::pair<QByteArray, QByteArray>> UserDirsAsQt(QByteArrayView text) {
  QList<std::pair<QByteArray, QByteArray>> folders;
  const QByteArray bytes = text.toByteArray();
  QTextStream stream(bytes);
  static const QRegularExpression line(QStringLiteral("^XDG_(.*)_DIR=(.*)$"));
  const QString home = QDir::homePath();
  QString read;
  while (stream.readLineInto(&read)) {
    const QRegularExpressionMatch match = line.match(read);
    if (!match.hasMatch()) continue;
    QStringView value = match.capturedView(2);
    if (value.size() > 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.sliced(1, value.size() - 2);
    QString folder = value.startsWith(QLatin1String("$HOME")) ? home + value.sliced(5).toString() : value.toString();
    if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    folders.emplace_back(QFile::encodeName(match.captured(1)), QFile::encodeName(folder));
  }
  return folders;
}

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
    case SpecialFolderKind::Documents:
      if (auto documents = DocumentsFolder()) return documents;
      return Under(Home(), {"Documents"});
    case SpecialFolderKind::Temporary:
      return PrivateTemporary();
  }
  return std::nullopt;
}

}  // namespace platform
