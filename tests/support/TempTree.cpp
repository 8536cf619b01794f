#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

namespace {
constexpr const char* kHomeVariables[4] = {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
}

TempTree::TempTree() { EXPECT_TRUE(dir_.isValid()); }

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
