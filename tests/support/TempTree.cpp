#include "support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace testing_support {

namespace {

constexpr const char* kHomeVariables[4] = {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};

bool RemoveFolderAt(int parent, const char* name);

// Empties the open folder and closes it. Only what unlink refused as a folder is entered, so a link to a
// folder is removed as a link.
bool RemoveContents(int folder) {
  DIR* entries = ::fdopendir(folder);
  if (entries == nullptr) {
    ::close(folder);
    return false;
  }
  bool removed = true;
  while (const dirent* entry = ::readdir(entries)) {
    const char* name = entry->d_name;
    if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0) continue;
    if (::unlinkat(::dirfd(entries), name, 0) == 0) continue;
    removed = errno == EISDIR && RemoveFolderAt(::dirfd(entries), name) && removed;
  }
  ::closedir(entries);
  return removed;
}

// The name is a folder, not a link to one.
bool RemoveFolderAt(int parent, const char* name) {
  ::fchmodat(parent, name, S_IRWXU, 0);
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  const bool emptied = RemoveContents(folder);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && emptied;
}

}  // namespace

bool RemoveTree(const QByteArray& path) {
  struct stat status;
  return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
         RemoveFolderAt(AT_FDCWD, path.constData());
}

TempFolder::TempFolder(const QString& prefix) {
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (IsValid()) RemoveTree(path_);
}

QString TempFolder::Path() const { return QFile::decodeName(path_); }

TempTree::TempTree() : dir_(QCoreApplication::applicationName()) { EXPECT_TRUE(dir_.IsValid()); }

QString TempTree::Path(const QString& relative) const {
  return relative.isEmpty() ? Root() : Root() + QLatin1Char('/') + relative;
}

platform::FolderItem TempTree::Item(const QString& relative) const {
  return *platform::FolderItem::FromNativePath(Path(relative));
}

QString TempTree::Folder(const QString& relative) const {
  const QString path = Path(relative);
  EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
  return path;
}

QString TempTree::File(const QString& relative, const QByteArray& content) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(content);
  return path;
}

QString TempTree::Sparse(const QString& relative, qint64 size, const QByteArray& head, const QByteArray& tail) const {
  const QString path = File(relative, head);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size) && file.seek(size - tail.size()) &&
              file.write(tail) == tail.size())
      << path.toStdString();
  return path;
}

QString TempTree::Link(const QString& relative, const QString& target) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).path());
  EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
  return path;
}

QString TempTree::Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const {
  const QString path = Folder(relative + QStringLiteral("/Contents/MacOS"));
  if (pkgInfo) File(relative + QStringLiteral("/Contents/PkgInfo"), *pkgInfo);
  if (infoPlist) File(relative + QStringLiteral("/Contents/Info.plist"), *infoPlist);
  return Path(relative);
}

QString TempTree::Script(const QString& relative, const QByteArray& body) const {
  const QString path = File(relative, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
  if (value) {
    qputenv(name_, *value);
  } else {
    qunsetenv(name_);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    qputenv(name_, saved_);
  } else {
    qunsetenv(name_);
  }
}

ScopedHome::ScopedHome(const TempTree& tree) {
  const QString values[4] = {tree.Folder(QStringLiteral("home")), tree.Folder(QStringLiteral("tmp")),
                             tree.Folder(QStringLiteral("home/.local/share")),
                             tree.Folder(QStringLiteral("home/.config"))};
  for (int i = 0; i < 4; ++i) {
    had_[i] = qEnvironmentVariableIsSet(kHomeVariables[i]);
    saved_[i] = qgetenv(kHomeVariables[i]);
    qputenv(kHomeVariables[i], QFile::encodeName(values[i]));
  }
}

ScopedHome::~ScopedHome() {
  for (int i = 0; i < 4; ++i) {
    if (had_[i]) {
      qputenv(kHomeVariables[i], saved_[i]);
    } else {
      qunsetenv(kHomeVariables[i]);
    }
  }
}

}  // namespace testing_support
