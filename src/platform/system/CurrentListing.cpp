#include "platform/system/CurrentListing.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// What changes the folder's names: an entry made, removed or renamed in or out. Changes inside a child, and
// attributes, leave the names as they were.
constexpr std::uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// After these the watch tells nothing more of the folder the path names.
constexpr std::uint32_t kWatchLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A folder that changes without end is read again at every pass anyway; the queue need not be emptied.
constexpr int kMostReadsPerCount = 16;
// Below this many children a read of the watch at each count costs less than making the ring.
constexpr int kRingFromChildren = 64;

int Watch(const QByteArray& folder) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  if (::inotify_add_watch(fd, folder.constData(), kNameChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The watch comes first, so that a change made while the folder is read shows at the next count; the ring, armed
// after the listing, reports at once what the watch already holds.
CurrentListing::CurrentListing(const FolderItem& folder)
    : folder_(folder),
      notifications_(Watch(folder.NativeBytes())),
      listing_(folder.List()),
      wakes_(listing_.Count() >= kRingFromChildren ? notifications_ : -1) {
  listing_.typesCurrent_ = true;
}

CurrentListing::~CurrentListing() { StopWatching(); }

int CurrentListing::Count() {
  bool again = false;
  if (notifications_ < 0) {
    again = !fresh_;
  } else if (wakes_.Armed()) {
    // The watch is read only when it has woken; what it then holds is taken whole, as below.
    if (wakes_.Woken()) {
      wakes_.Take();
      again = Changed();
    }
  } else {
    again = Changed();
  }
  fresh_ = false;
  if (again) {
    listing_ = folder_.List();
    listing_.typesCurrent_ = true;
  }
  return listing_.Count();
}

bool CurrentListing::Changed() {
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  for (int reads = 0; reads < kMostReadsPerCount; ++reads) {
    const ssize_t got = ::read(notifications_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    if (got <= 0) {
      StopWatching();
      return true;
    }
    changed = true;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & kWatchLost) != 0) {
        StopWatching();
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return changed;
}

void CurrentListing::StopWatching() {
  wakes_.Disarm();
  if (notifications_ >= 0) ::close(notifications_);
  notifications_ = -1;
}

}  // namespace platform
