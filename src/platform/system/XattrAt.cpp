#include "platform/system/XattrAt.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/system/FinderInfo.h"

namespace platform {

namespace {

// The number of getxattrat, the same on every architecture that has it (Linux 6.13 and later).
constexpr long kGetxattrat = 464;

struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

std::atomic<bool> gUseGetxattrat{true};

}  // namespace

XattrResult ReadFinderInfoAt(int folderFd, const char* name, const QByteArray& path, bool follow,
                             std::array<unsigned char, 32>& info) {
  ssize_t got = -1;
  bool done = false;
  if (folderFd >= 0 && gUseGetxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(info.data()), static_cast<std::uint32_t>(info.size()), 0};
    got = ::syscall(kGetxattrat, folderFd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, kFinderInfoAttribute, &args,
                    sizeof args);
    if (got >= 0 || errno != ENOSYS) {
      done = true;
    } else {
      gUseGetxattrat.store(false, std::memory_order_relaxed);
    }
  }
  if (!done) {
    // Without the relative call, a path too long for the system is reached through the open folder.
    QByteArray viaFolder;
    const char* where = path.constData();
    if (path.size() >= PATH_MAX && folderFd >= 0) {
      viaFolder = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
      where = viaFolder.constData();
    }
    got = follow ? ::getxattr(where, kFinderInfoAttribute, info.data(), info.size())
                 : ::lgetxattr(where, kFinderInfoAttribute, info.data(), info.size());
  }
  if (got >= 0) return {XattrStatus::Read, static_cast<int>(got)};
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return {XattrStatus::Gone, 0};
    default:
      // No attribute, no support for attributes, or no right to read them: the item has no codes.
      return {XattrStatus::None, 0};
  }
}

void SetGetxattratForTesting(bool use) { gUseGetxattrat.store(use); }

}  // namespace platform
