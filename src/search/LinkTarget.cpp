#include "search/LinkTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <climits>
#include <cstdlib>
#include <deque>

namespace search {

namespace {

// As the system: more links than this on one road is a loop.
constexpr int kMaxLinks = 40;
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// An owned descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(-1); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::optional<QByteArray> ReadLinkAt(int folderFd, const char* name) {
  QByteArray text(PATH_MAX, Qt::Uninitialized);
  const ssize_t got = ::readlinkat(folderFd, name, text.data(), static_cast<std::size_t>(text.size()));
  if (got <= 0 || got >= text.size()) return std::nullopt;
  text.truncate(got);
  return text;
}

// Puts the link text's components in front of those still to follow.
void PushComponents(std::deque<QByteArray>& pending, const QByteArray& text) {
  const QList<QByteArray> parts = text.split('/');
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!part->isEmpty() && *part != ".") pending.push_front(*part);
  }
}

// A short path may pass through links of its own (the chosen folder's path as the user gave it); made real, its
// last component is the folder itself, and ".." leaves that one. Past PATH_MAX the last component always lies
// beyond such a path, in folders that the walk or the resolver entered themselves, so it stays as it is.
bool MakeReal(QByteArray& path) {
  if (path.size() >= PATH_MAX) return true;
  char real[PATH_MAX];
  if (::realpath(path.constData(), real) == nullptr) return false;
  path = real;
  if (path == "/") path.clear();
  return true;
}

}  // namespace

std::optional<LinkTarget> ResolveLinkAt(int folderFd, const QByteArray& folderPath, const char* name) {
  Fd folder(::openat(folderFd, ".", kFolderFlags));
  if (folder.Get() < 0) return std::nullopt;
  QByteArray path = folderPath;
  std::deque<QByteArray> pending{QByteArray(name)};
  int links = 0;
  while (!pending.empty()) {
    const QByteArray component = std::move(pending.front());
    pending.pop_front();
    if (component == "..") {
      if (path.isEmpty()) continue;  // ".." of "/" is "/"
      if (!MakeReal(path)) return std::nullopt;
      path.truncate(path.lastIndexOf('/'));
      folder.Reset(::openat(folder.Get(), "..", kFolderFlags));
      if (folder.Get() < 0) return std::nullopt;
      continue;
    }
    struct stat st {};
    if (::fstatat(folder.Get(), component.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return std::nullopt;
      const std::optional<QByteArray> text = ReadLinkAt(folder.Get(), component.constData());
      if (!text) return std::nullopt;
      if (text->startsWith('/')) {
        folder.Reset(::open("/", kFolderFlags));
        if (folder.Get() < 0) return std::nullopt;
        path.clear();
      }
      PushComponents(pending, *text);
      continue;
    }
    if (pending.empty()) return LinkTarget{path + '/' + component, folder.Release(), component};
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    folder.Reset(::openat(folder.Get(), component.constData(), kFolderFlags | O_NOFOLLOW));
    if (folder.Get() < 0) return std::nullopt;
    path += '/' + component;
  }
  // The road ended on a folder (a link to ".", "..", "/"): the target is that folder, named in its parent.
  if (path.isEmpty()) return LinkTarget{"/", folder.Release(), "."};
  if (!MakeReal(path)) return std::nullopt;
  Fd parent(::openat(folder.Get(), "..", kFolderFlags));
  if (parent.Get() < 0) return std::nullopt;
  return LinkTarget{path, parent.Release(), path.mid(path.lastIndexOf('/') + 1)};
}

}  // namespace search
