#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "search/WalkItem.h"

namespace search {

// A depth-first walk over a folder tree that keeps its positions on a stack of its own, so a deep tree
// costs heap, not machine stack. Each folder is listed once (names sorted by their bytes) and its children
// are asked of the system relative to the open folder: one FinderInfo read for a plain file or folder, a
// stat more for a link. Paths longer than PATH_MAX are never needed to reach a child. At most a fixed
// number of folders stay open; a deeper one is opened again from its child ("..", checked by device and
// inode) or by its path when the walk comes back to it, and is left when neither reaches it.
//
// The caller drives it: while Depth() > 0, either Pop() a finished folder or take the Next() child, and
// Enter() a child folder to walk it before the rest of the current one.
class FolderWalk {
 public:
  // Opens the root; a root that cannot be read has no children.
  explicit FolderWalk(const QByteArray& rootPath);
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  int Depth() const { return static_cast<int>(frames_.size()); }
  // The current folder has a child left at its position.
  bool HasNext() const;
  // Takes the child at the position and moves past it. None for a child that is hidden (a leading "." or
  // the invisible flag), gone, or unreachable; the item stays valid until the next call.
  const WalkItem* Next();
  // Walks the child that Next gave, from its first child on. False, and nothing changes, when it cannot be
  // opened or is a folder that the walk is already inside (same device and inode).
  bool Enter();
  // Leaves the current folder, which has no child left, for its parent.
  void Pop();

  // Folders kept open at once; tests lower it to cross the reopening road on small trees.
  static void SetOpenFolderLimitForTesting(int limit);

 private:
  struct Entry {
    std::uint64_t prefix;  // the name's first eight bytes, big-endian, so most comparisons touch no name
    std::uint32_t nameOffset;
    unsigned char type;
  };
  struct Frame {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string names;  // NUL-terminated names, one after the other
    std::vector<Entry> entries;
    std::size_t next = 0;
    QByteArray parentPath;  // the walk's folder path before this frame was entered
  };

  bool Push(int fd, const QByteArray& path);
  bool ReadListing(Frame& frame);
  bool Describe(const Frame& frame, const Entry& entry);
  bool OnStack(dev_t dev, ino_t ino) const;
  void LimitOpenFolders();
  void Reopen(Frame& frame, int childFd);

  std::vector<Frame> frames_;
  QByteArray folderPath_;  // the current folder's path, "" for "/"
  WalkItem item_;
  bool itemValid_ = false;
  std::vector<char> buffer_;
};

}  // namespace search
