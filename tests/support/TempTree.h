#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"
#include "support/Sandbox.h"

namespace testing_support {

// A fixture tree in a fresh temporary folder, removed at the end of the test.
class TempTree {
 public:
  TempTree();
  QString Root() const { return dir_.Path(); }
  // An absolute path for a path relative to the root.
  QString Path(const QString& relative) const;
  platform::FolderItem Item(const QString& relative) const;

  // Each makes the parent folders it needs and answers the absolute path.
  QString Folder(const QString& relative) const;
  QString File(const QString& relative, const QByteArray& content = {}) const;
  // A file of `size` bytes with head at its start and tail at its end; the zeros between them take no disk.
  QString Sparse(const QString& relative, qint64 size, const QByteArray& head, const QByteArray& tail = {}) const;
  QString Link(const QString& relative, const QString& target) const;
  // A package: <relative>/Contents with PkgInfo and Info.plist when they are given.
  QString Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const;
  // An executable shell script.
  QString Script(const QString& relative, const QByteArray& body) const;

 private:
  TempFolder dir_;
};

// Points HOME, TMPDIR, XDG_DATA_HOME and XDG_CONFIG_HOME into a tree for the life of the object.
class ScopedHome {
 public:
  explicit ScopedHome(const TempTree& tree);

 private:
  ScopedHomeEnv env_;
};

}  // namespace testing_support
