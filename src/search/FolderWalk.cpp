#include "search/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "search/XattrAt.h"

namespace search {

namespace {

constexpr int kOpenFolderLimit = 128;
int gOpenFolderLimit = kOpenFolderLimit;

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::uint64_t Prefix(const char* name, std::size_t length) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(name[i]) : 0U);
  }
  return prefix;
}

// An open folder that is the one recorded (device and inode), else closed and -1.
int Checked(int fd, dev_t dev, ino_t ino) {
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

FolderWalk::FolderWalk(const QByteArray& rootPath) : buffer_(64 * 1024) {
  QByteArray path = rootPath;
  while (path.endsWith('/')) path.chop(1);  // "/" becomes "", so children join as "/name"
  const int fd = ::open(rootPath.constData(), kOpenFlags);
  if (fd >= 0) Push(fd, path);
}

FolderWalk::~FolderWalk() {
  for (const Frame& frame : frames_) {
    if (frame.fd >= 0) ::close(frame.fd);
  }
}

void FolderWalk::SetOpenFolderLimitForTesting(int limit) { gOpenFolderLimit = limit > 0 ? limit : kOpenFolderLimit; }

bool FolderWalk::HasNext() const { return !frames_.empty() && frames_.back().next < frames_.back().entries.size(); }

const WalkItem* FolderWalk::Next() {
  Frame& frame = frames_.back();
  const Entry& entry = frame.entries[frame.next++];
  itemValid_ = Describe(frame, entry);
  return itemValid_ ? &item_ : nullptr;
}

bool FolderWalk::Describe(const Frame& frame, const Entry& entry) {
  const char* name = frame.names.data() + entry.nameOffset;
  if (name[0] == '.') return false;
  item_.path.resize(0);
  item_.path.append(folderPath_).append('/').append(name);
  item_.nameStart = folderPath_.size() + 1;
  item_.folderFd = frame.fd;
  item_.entryName = name;
  item_.viaLink = false;

  unsigned char type = entry.type;
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (::fstatat(frame.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  if (type == DT_LNK) {
    // The link stands for its target, named by its real path; a dangling link is no item.
    if (::fstatat(frame.fd, name, &st, 0) != 0 || item_.path.size() >= PATH_MAX) return false;
    char resolved[PATH_MAX];
    if (::realpath(item_.path.constData(), resolved) == nullptr) return false;
    item_.path = resolved;
    item_.nameStart = item_.path.lastIndexOf('/') + 1;
    item_.viaLink = true;
    item_.folder = S_ISDIR(st.st_mode);
  } else {
    item_.folder = type == DT_DIR;
  }
  const XattrResult read = ReadFinderInfoAt(frame.fd, name, item_.path, item_.viaLink, item_.info);
  if (read.status == XattrStatus::Gone) return false;
  item_.infoLength = read.status == XattrStatus::Read ? read.length : 0;
  return !item_.Hidden();
}

bool FolderWalk::Enter() {
  if (!itemValid_ || frames_.empty()) return false;
  const int fd = ::openat(frames_.back().fd, item_.entryName, kOpenFlags);
  itemValid_ = false;
  return fd >= 0 && Push(fd, item_.path);
}

bool FolderWalk::Push(int fd, const QByteArray& path) {
  Frame frame;
  frame.fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || OnStack(st.st_dev, st.st_ino) || !ReadListing(frame)) {
    ::close(fd);
    return false;
  }
  frame.dev = st.st_dev;
  frame.ino = st.st_ino;
  frame.parentPath = std::move(folderPath_);
  folderPath_ = path;
  frames_.push_back(std::move(frame));
  LimitOpenFolders();
  return true;
}

bool FolderWalk::ReadListing(Frame& frame) {
  for (;;) {
    const ssize_t got = ::getdents64(frame.fd, buffer_.data(), buffer_.size());
    if (got < 0) return !frame.entries.empty();
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      const std::size_t length = std::strlen(entry->d_name);
      frame.entries.push_back(
          {Prefix(entry->d_name, length), static_cast<std::uint32_t>(frame.names.size()), entry->d_type});
      frame.names.append(entry->d_name, length + 1);
    }
  }
  const char* names = frame.names.data();
  std::sort(frame.entries.begin(), frame.entries.end(), [names](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return std::strcmp(names + a.nameOffset, names + b.nameOffset) < 0;
  });
  return true;
}

bool FolderWalk::OnStack(dev_t dev, ino_t ino) const {
  return std::any_of(frames_.begin(), frames_.end(),
                     [&](const Frame& frame) { return frame.dev == dev && frame.ino == ino; });
}

void FolderWalk::LimitOpenFolders() {
  const auto limit = static_cast<std::size_t>(gOpenFolderLimit);
  if (frames_.size() <= limit) return;
  Frame& out = frames_[frames_.size() - 1 - limit];
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
}

void FolderWalk::Pop() {
  Frame top = std::move(frames_.back());
  frames_.pop_back();
  folderPath_ = std::move(top.parentPath);
  if (!frames_.empty() && frames_.back().fd < 0) Reopen(frames_.back(), top.fd);
  if (top.fd >= 0) ::close(top.fd);
  itemValid_ = false;
}

void FolderWalk::Reopen(Frame& frame, int childFd) {
  int fd = childFd >= 0 ? Checked(::openat(childFd, "..", kOpenFlags), frame.dev, frame.ino) : -1;
  // A folder entered through a link is not the parent of its child: go by the path.
  if (fd < 0 && folderPath_.size() < PATH_MAX) {
    fd = Checked(::open(folderPath_.isEmpty() ? "/" : folderPath_.constData(), kOpenFlags), frame.dev, frame.ino);
  }
  // What cannot be reached again is passed over.
  if (fd < 0) frame.next = frame.entries.size();
  frame.fd = fd;
}

}  // namespace search
