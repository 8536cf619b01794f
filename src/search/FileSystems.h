#pragma once

#include <sys/types.h>

#include <utility>
#include <vector>

namespace search {

// Which file systems the folder search enters: those that hold files a user keeps (disks, disk images, network
// shares, memory folders such as /tmp). The kernel's own views (proc, sysfs, devtmpfs, cgroup, debugfs and the
// like) are not walked: they repeat the system's state under ever new names, and links inside them lead back to
// every tree of the machine. What is walked is an allow-list, so a file system that appears later is passed over
// until it is known, never walked by chance.
class FileSystems {
 public:
  // The open folder `fd` on device `dev` lies on a file system the search enters. Asked once per device.
  bool Searchable(int fd, dev_t dev);

  // The answer for a file-system type (statfs f_type) and its type in the mount table ("" when unknown), which
  // tells apart the kinds that share one f_type (tmpfs and devtmpfs; the user-space file systems).
  static bool SearchableType(long type, const char* mountType);

 private:
  std::vector<std::pair<dev_t, bool>> known_;
};

}  // namespace search
