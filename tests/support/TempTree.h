#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "platform/system/FolderItem.h"

namespace testing_support {

// A fixture tree in a fresh temporary folder, removed at the end of the test.
class TempTree {
 public:
  TempTree();
  QString Root() const { return dir_.path(); }
  // An absolute path for a path relative to the root.
  QString Path(const QString& relative) const;
  platform::FolderItem Item(const QString& relative) const;

  // Each makes the parent folders it needs and answers the absolute path.
  QString Folder(const QString& relative) const;
  QString File(const QString& relative, const QByteArray& content = {}) const;
  QString Link(const QString& relative, const QString& target) const;
  // A package: <relative>/Contents with PkgInfo and Info.plist when they are given.
  QString Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const;
  // An executable shell script.
  QString Script(const QString& relative, const QByteArray& body) const;

 private:
  QTemporaryDir dir_;
};

// An environment variable set, or unset, for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

// Points HOME, TMPDIR, XDG_DATA_HOME and XDG_CONFIG_HOME into a tree for the life of the object.
class ScopedHome {
 public:
  explicit ScopedHome(const TempTree& tree);
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  QByteArray saved_[4];
  bool had_[4] = {};
};

}  // namespace testing_support
