#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace platform {

// A folder held open by the caller, with the path it was opened by. While an anchor lives on a thread, the file
// reads of this layer that name an item inside that folder by its path (Streams, an item's status and FinderInfo) ask
// the open folder for the rest of the path instead: the same item, without the system walking the whole path down from
// "/" again for each question. Nothing is kept beyond the anchor's life, and every question still goes to the system.
// The caller keeps the folder open, and its path unchanged, for the anchor's life. Anchors nest; the innermost one
// counts.
class ScopedFolderAnchor {
 public:
  // folderPath without a trailing "/"; "" stands for "/".
  ScopedFolderAnchor(int folderFd, QByteArrayView folderPath);
  ~ScopedFolderAnchor();
  ScopedFolderAnchor(const ScopedFolderAnchor&) = delete;
  ScopedFolderAnchor& operator=(const ScopedFolderAnchor&) = delete;

 private:
  int fd_;
  QByteArrayView path_;
  const ScopedFolderAnchor* outer_;
  friend struct AnchoredPath;
};

// A folder opened for an anchor for as long as this lives; fd is -1 when it cannot be opened, and then every
// question goes by its path as before.
struct OpenFolder {
  explicit OpenFolder(const QByteArray& path);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd;
};

// Where to ask the system for a path: relative to the anchor's folder when the path lies inside it, else the
// path itself (folder AT_FDCWD). Valid while the path's bytes and the anchor live.
struct AnchoredPath {
  explicit AnchoredPath(const QByteArray& path);
  int folder;
  const char* path;
};

}  // namespace platform
