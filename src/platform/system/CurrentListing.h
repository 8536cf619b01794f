#pragma once

#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/WakeRing.h"

namespace platform {

// A folder's children for a loop that reads the folder's current number of children before each pass and then
// takes the child at its index. The folder is listed once and listed again only when it has changed since: a
// change notification, asked without waiting before each count, tells that without a directory read. For a
// folder of many children the notifications are watched through a WakeRing, so that a count of a folder that did
// not change makes no system call at all. Where notifications cannot be had (the user's watches are used up, the
// folder went or was moved), every count reads the folder again. Nothing outlives the object, which is used on
// the thread that made it.
class CurrentListing {
 public:
  explicit CurrentListing(const FolderItem& folder);
  ~CurrentListing();
  CurrentListing(const CurrentListing&) = delete;
  CurrentListing& operator=(const CurrentListing&) = delete;

  // The folder's number of children now.
  int Count();
  // The child at a position of the listing that the last Count read (see FolderListing::ChildAt).
  std::optional<FolderItem> ChildAt(int index) const { return listing_.ChildAt(index); }

 private:
  // Whether the folder may have changed since the listing was read; stops watching where the watch can no
  // longer tell.
  bool Changed();
  void StopWatching();

  FolderItem folder_;
  int notifications_ = -1;  // none: every count after the first reads the folder again
  bool fresh_ = true;       // the listing was just read and no count has used it
  FolderListing listing_;
  WakeRing wakes_;  // armed only for a folder of many children
};

}  // namespace platform
