/*
 * Keeps a per-thread chain of folder anchors, each pointing to the one it encloses, and turns full
 * paths into paths relative to the innermost anchor's open folder for the *at system calls. An
 * anchor becomes innermost when built with a valid descriptor and hands the place back to the
 * enclosing one when destroyed.
 */
#include "platform/system/FolderAnchor.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local const ScopedFolderAnchor* gAnchor = nullptr;

}  // namespace

ScopedFolderAnchor::ScopedFolderAnchor(int folderFd, QByteArrayView folderPath)
    : fd_(folderFd), path_(folderPath), outer_(gAnchor) {
  // A negative descriptor, as from an OpenFolder that failed, leaves the enclosing anchor in
  // force.
  if (fd_ >= 0) gAnchor = this;
}

ScopedFolderAnchor::~ScopedFolderAnchor() {
  // An anchor that never became innermost leaves the chain untouched.
  if (gAnchor == this) gAnchor = outer_;
}

OpenFolder::OpenFolder(const QByteArray& path) : fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

OpenFolder::~OpenFolder() {
  if (fd >= 0) ::close(fd);
}

AnchoredPath::AnchoredPath(const QByteArray& fullPath) : folder(AT_FDCWD), path(fullPath.constData()) {
  const ScopedFolderAnchor* anchor = gAnchor;
  if (anchor == nullptr) return;
  const QByteArrayView prefix = anchor->path_;
  // Inside the folder: its path, a "/" and at least one more byte.
  if (fullPath.size() <= prefix.size() + 1 || fullPath[prefix.size()] != '/' || !fullPath.startsWith(prefix)) return;
  // With prefix "/a/b", "/a/b/c" becomes "c" but "/a/bc" is refused. With "" for the root, "/x"
  // becomes "x".
  folder = anchor->fd_;
  // Points into fullPath's own bytes, so it is valid only while they live.
  path = fullPath.constData() + prefix.size() + 1;
}

}  // namespace platform
