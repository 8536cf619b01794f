#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"

namespace testing_support {

// Removes the folder and everything in it, on the names' own bytes, so that a name that is not UTF-8 goes too;
// a folder that a test left unreadable or unwritable is opened up first; a link is removed, never followed.
// Answers whether all of it went.
bool RemoveTree(const QByteArray& path);

// A fresh folder in the temporary folder (TMPDIR), "<prefix>-XXXXXX", removed whole at the end.
class TempFolder {
 public:
  explicit TempFolder(const QString& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool IsValid() const { return !path_.isEmpty(); }
  QString Path() const;

 private:
  QByteArray path_;
};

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
