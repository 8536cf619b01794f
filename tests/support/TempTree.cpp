/*
 * Builds test fixtures under a temporary root: folders, files, sparse files, links, packages and
 * scripts, each named by a path relative to the root and made with its missing parent folders.
 * Failures are non-fatal gtest expectations, so the test goes on and each helper still returns the
 * path it was asked for. ScopedHome makes home and tmp folders in a tree, plus home/.local/share
 * and home/.config, and keeps them in a ScopedHomeEnv.
 */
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

TempTree::TempTree() : dir_(QCoreApplication::applicationName()) {}

QString TempTree::Path(const QString& relative) const {
  // An empty relative path gives the root itself, with no trailing slash.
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
  // File has already written the head; the resize pads with zeros, and the tail goes at the very
  // end: a size of 100 and a 4-byte tail put the tail at offsets 96 to 99.
  EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size) && file.seek(size - tail.size()) &&
              file.write(tail) == tail.size())
      << path.toStdString();
  return path;
}

QString TempTree::Link(const QString& relative, const QString& target) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).path());
  // The target is stored as given, so it need not exist, and a relative target is read from the
  // link's folder.
  EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
  return path;
}

QString TempTree::Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const {
  // Making Contents/MacOS also makes Contents, where the optional files go; the package root is
  // returned, not this path.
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

ScopedHome::ScopedHome(const TempTree& tree)
    : env_(tree.Folder(QStringLiteral("home")), tree.Folder(QStringLiteral("tmp"))) {
  tree.Folder(QStringLiteral("home/.local/share"));
  tree.Folder(QStringLiteral("home/.config"));
}

}  // namespace testing_support
