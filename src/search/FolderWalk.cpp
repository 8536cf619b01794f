#include "search/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/system/XattrAt.h"
#include "search/LinkTarget.h"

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

FolderWalk::FolderWalk(const QByteArray& rootPath) : rootPath_(rootPath), buffer_(64 * 1024) {
  QByteArray path = rootPath;
  while (path.endsWith('/')) path.chop(1);  // "/" becomes "", so children join as "/name"
  const int fd = ::open(rootPath.constData(), kOpenFlags);
  if (fd >= 0) Push(fd, path, {});
}

FolderWalk::~FolderWalk() {
  CloseTarget();
  for (const Frame& frame : frames_) {
    if (frame.fd >= 0) ::close(frame.fd);
  }
}

void FolderWalk::CloseTarget() {
  if (targetFd_ >= 0) ::close(targetFd_);
  targetFd_ = -1;
}

void FolderWalk::SetOpenFolderLimitForTesting(int limit) { gOpenFolderLimit = limit > 0 ? limit : kOpenFolderLimit; }

bool FolderWalk::HasNext() const { return !frames_.empty() && frames_.back().next < frames_.back().entries.size(); }

const WalkItem* FolderWalk::Next() {
  Frame& frame = frames_.back();
  const Entry& entry = frame.entries[frame.next++];
  ++serial_;
  CloseTarget();
  itemValid_ = Describe(frame, entry);
  return itemValid_ ? &item_ : nullptr;
}

bool FolderWalk::Describe(const Frame& frame, const Entry& entry) {
  const char* name = frame.names.data() + entry.nameOffset;
  // A leading "." hides a file or folder at once; a link is judged by its target, whatever its own name.
  if (name[0] == '.' && entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  item_.path.resize(0);
  item_.path.append(folderPath_).append('/').append(name);
  item_.nameStart = folderPath_.size() + 1;
  item_.folderFd = frame.fd;
  item_.entryName = name;
  item_.viaLink = false;
  item_.walk = this;
  listingName_ = name;

  unsigned char type = entry.type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(frame.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  if (type == DT_LNK) {
    // The link stands for its target, named by where it really lies; a dangling link is no item. The item is
    // then asked of the target's own folder, so a target deeper than PATH_MAX answers as a child does.
    std::optional<LinkTarget> target = ResolveLinkAt(frame.fd, folderPath_, name);
    if (!target) return false;
    targetFd_ = target->folderFd;
    targetName_ = std::move(target->name);
    struct stat st {};
    if (::fstatat(targetFd_, targetName_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    item_.path = std::move(target->path);
    item_.nameStart = item_.path == "/" ? 1 : item_.path.lastIndexOf('/') + 1;
    item_.folderFd = targetFd_;
    item_.entryName = targetName_.constData();
    item_.viaLink = true;
    item_.folder = S_ISDIR(st.st_mode);
  } else {
    item_.folder = type == DT_DIR;
  }
  const platform::XattrResult read =
      platform::ReadFinderInfoAt(item_.folderFd, item_.entryName, item_.path, false, item_.info);
  if (read.status == platform::XattrStatus::Gone) return false;
  item_.infoLength = read.status == platform::XattrStatus::Read ? read.length : 0;
  return !item_.Hidden();
}

bool FolderWalk::Enter() {
  if (!itemValid_ || frames_.empty()) return false;
  itemValid_ = false;
  const int fd = ::openat(item_.folderFd, item_.entryName, kOpenFlags | O_NOFOLLOW);
  const bool entered = fd >= 0 && Push(fd, item_.path == "/" ? QByteArray() : item_.path, listingName_);
  CloseTarget();
  return entered;
}

bool FolderWalk::Push(int fd, const QByteArray& path, const QByteArray& name) {
  Frame frame;
  frame.fd = fd;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  // A file system is judged where the walk crosses onto it; within one device the answer stays.
  const bool crossing = frames_.empty() || frames_.back().dev != st.st_dev;
  if (!known || (crossing && !fileSystems_.Searchable(fd, st.st_dev)) ||
      !walked_.insert({st.st_dev, st.st_ino}).second || !ReadListing(frame)) {
    ::close(fd);
    return false;
  }
  frame.dev = st.st_dev;
  frame.ino = st.st_ino;
  frame.name = name;
  frame.parentPath = std::move(folderPath_);
  folderPath_ = path;
  frames_.push_back(std::move(frame));
  LimitOpenFolders();
  return true;
}

bool FolderWalk::ClaimListing(const WalkItem& item) {
  // A folder has one place (no hard links), so its device and inode name it; a file is named by its folder and
  // its name there, so hard links in other folders (a backup's copies) are items of their own.
  struct stat st {};
  std::string key;
  if (item.folder) {
    if (::fstatat(item.folderFd, item.entryName, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    key.append("D");
  } else {
    if (::fstat(item.folderFd, &st) != 0) return true;
    key.append("F").append(item.entryName);
  }
  key.append(reinterpret_cast<const char*>(&st.st_dev), sizeof st.st_dev)
      .append(reinterpret_cast<const char*>(&st.st_ino), sizeof st.st_ino);
  const auto [at, added] = listed_.try_emplace(std::move(key), serial_);
  return added || at->second == serial_;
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
  if (!frames_.empty() && frames_.back().fd < 0) Reopen(frames_.size() - 1, top.fd);
  if (top.fd >= 0) ::close(top.fd);
  itemValid_ = false;
}

void FolderWalk::Reopen(std::size_t index, int childFd) {
  Frame& frame = frames_[index];
  int fd = childFd >= 0 ? Checked(::openat(childFd, "..", kOpenFlags), frame.dev, frame.ino) : -1;
  // A folder entered through a link is not the parent of its child: go by the path, or past PATH_MAX down the
  // names the walk took.
  if (fd < 0 && folderPath_.size() < PATH_MAX) {
    fd = Checked(::open(folderPath_.isEmpty() ? "/" : folderPath_.constData(), kOpenFlags), frame.dev, frame.ino);
  }
  if (fd < 0) fd = Descend(index);
  // What cannot be reached again is passed over.
  if (fd < 0) frame.next = frame.entries.size();
  frame.fd = fd;
}

int FolderWalk::Descend(std::size_t index) const {
  std::size_t from = index;
  while (from > 0 && frames_[from - 1].fd < 0) --from;
  int fd = -1;
  if (from == 0) {
    fd = Checked(::open(rootPath_.constData(), kOpenFlags), frames_[0].dev, frames_[0].ino);
    from = 1;
  } else {
    fd = ::dup(frames_[from - 1].fd);
  }
  for (std::size_t k = from; k <= index && fd >= 0; ++k) {
    const int next = Checked(::openat(fd, frames_[k].name.constData(), kOpenFlags), frames_[k].dev, frames_[k].ino);
    ::close(fd);
    fd = next;
  }
  return fd;
}

}  // namespace search
