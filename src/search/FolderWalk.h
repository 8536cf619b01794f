#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/FileSystems.h"
#include "search/WalkItem.h"

namespace search {

// A depth-first walk over a folder tree that keeps its positions on a stack of its own, so a deep tree
// costs heap, not machine stack. Each folder is listed once (names sorted by their bytes) and its children
// are asked of the system relative to the open folder: one FinderInfo read for a plain file or folder; a link
// is followed from the open folder one component at a time (LinkTarget) and its target asked of the folder that
// holds it. Paths longer than PATH_MAX are never needed to reach a child or a link's target. At most a fixed
// number of folders stay open; a deeper one is opened again from its child ("..", checked by device and
// inode), by its path, or down from the nearest open folder above it when the walk comes back to it, and is
// left when none of these reaches it.
//
// However many links lead to a folder, the walk enters it once in its life (by device and inode), so links that
// lead back up, across to another tree or to "/" end; it enters no folder of a file system that holds no user's
// files (see FileSystems); and links that reach one item again list it once (ClaimListing).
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
  // Takes the child at the position and moves past it. None for a child that is hidden (a leading "." or the
  // invisible flag; a link's target's, not the link's own), gone, or unreachable; the item stays valid until the
  // next call.
  const WalkItem* Next();
  // Walks the child that Next gave, from its first child on. False, and nothing changes, when it cannot be
  // opened, was walked before in this walk (same device and inode), or lies on a file system that is not searched.
  bool Enter();
  // Whether the item that Next gave may be listed: true unless an earlier child of the walk, reached by another
  // road (a link), was listed as the same item. The same child may be listed by several tests.
  bool ClaimListing(const WalkItem& item);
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
    QByteArray name;        // the name it was entered by in the folder above (a link's, for a link)
  };
  struct FolderId {
    dev_t dev;
    ino_t ino;
    friend bool operator==(const FolderId&, const FolderId&) = default;
  };
  struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 0x9E3779B97F4A7C15ULL ^
                                        static_cast<std::uint64_t>(id.dev));
    }
  };

  bool Push(int fd, const QByteArray& path, const QByteArray& name);
  bool ReadListing(Frame& frame);
  bool Describe(const Frame& frame, const Entry& entry);
  void LimitOpenFolders();
  void Reopen(std::size_t index, int childFd);
  int Descend(std::size_t index) const;
  void CloseTarget();

  std::vector<Frame> frames_;
  QByteArray rootPath_;
  QByteArray folderPath_;  // the current folder's path, "" for "/"
  WalkItem item_;
  bool itemValid_ = false;
  const char* listingName_ = nullptr;  // the item's name in the current folder (the link's, for a link)
  int targetFd_ = -1;                  // the folder that holds a link's target, open while it is the item
  QByteArray targetName_;
  std::vector<char> buffer_;
  std::unordered_set<FolderId, FolderIdHash> walked_;
  FileSystems fileSystems_;
  std::uint64_t serial_ = 0;                               // counts the children that Next gave
  std::unordered_map<std::string, std::uint64_t> listed_;  // listed items, with the child that listed them
};

}  // namespace search
