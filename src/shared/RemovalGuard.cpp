#include "shared/RemovalGuard.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QList>
#include <algorithm>
#include <optional>

#include "platform/system/Bundle.h"
#include "platform/system/MountTable.h"
#include "platform/system/Scheduler.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/Trash.h"

namespace {

// The mount table is a few kilobytes; a larger one is read no further.
constexpr qsizetype kMaxTableBytes = 4 * 1024 * 1024;

std::optional<uid_t>& TestUser() {
  static std::optional<uid_t> user;
  return user;
}

std::function<void()>& ReadHook() {
  static std::function<void()> hook;
  return hook;
}

std::optional<QByteArray>& TestMountTable() {
  static std::optional<QByteArray> path;
  return path;
}

// The links that one path may pass through, as the system allows.
constexpr int kMaxLinks = 40;

// A folder held open for the walk below, closed when the walk moves on.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder() { Close(); }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Takes the next folder's place; false when it could not be opened.
  bool MoveTo(int next) {
    Close();
    fd_ = next;
    return fd_ >= 0;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

int OpenAt(int folder, const char* name) {
  return ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Pushes the names of `path` so that the first is taken first.
void PushNames(QList<QByteArray>& pending, const QByteArray& path) {
  const QList<QByteArray> names = path.split('/');
  for (auto name = names.crbegin(); name != names.crend(); ++name) {
    if (!name->isEmpty() && *name != ".") pending.push_back(*name);
  }
}

// "." and ".." folded by text, as a tool that takes the path apart by its names would read it.
QByteArray FoldedByText(const QByteArray& path) {
  QList<QByteArray> names;
  for (const QByteArray& name : path.split('/')) {
    if (name.isEmpty() || name == ".") continue;
    if (name == "..") {
      if (!names.isEmpty()) names.removeLast();
    } else {
      names.push_back(name);
    }
  }
  return "/" + names.join('/');
}

template <typename List>
List Distinct(List list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

// A file read whole by its bytes, /proc's files among them, which report no size.
QByteArray ReadTable(const char* path) {
  QByteArray data;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[16384];
    while (data.size() < kMaxTableBytes) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      data.append(buffer, n);
    }
  }
  ::close(fd);
  return data;
}

QByteArray VariableFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  return value.startsWith('/') ? value : QByteArray();
}

// The Trash folders that a volume keeps at its top: ".Trash" and ".Trash-<uid>".
bool IsVolumeTrashName(QByteArrayView name) {
  if (name == ".Trash") return true;
  if (!name.startsWith(".Trash-") || name.size() == 7) return false;
  for (qsizetype i = 7; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Whether one of the path's names passes the test; read in place, as the guard runs once per item.
bool AnyName(QByteArrayView path, bool (*test)(QByteArrayView)) {
  qsizetype start = 0;
  while (start <= path.size()) {
    qsizetype end = path.indexOf('/', start);
    if (end < 0) end = path.size();
    if (test(path.sliced(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

bool IsDotName(QByteArrayView name) { return name == "." || name == ".."; }

bool IsSystemTop(QByteArrayView name) {
  for (const char* top :
       {"bin", "boot", "dev", "etc", "opt", "proc", "root", "run", "sbin", "srv", "sys", "usr", "var"}) {
    if (name == top) return true;
  }
  return name.startsWith("lib");
}

struct UserAccount {
  QByteArray name;
  QByteArray home;
};

std::optional<UserAccount> Account(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return std::nullopt;
  return UserAccount{QByteArray(entry.pw_name != nullptr ? entry.pw_name : ""),
                     QByteArray(entry.pw_dir != nullptr ? entry.pw_dir : "")};
}

const char* const kDefaultUserFolders[] = {"Desktop",  "Documents", "Downloads", "Music",
                                           "Pictures", "Videos",    "Public",    "Templates"};

}  // namespace

bool RemovalGuard::Holds(const QByteArray& outer, const QByteArray& inner) {
  if (outer == "/") return inner.startsWith('/') && inner.size() > 1;
  return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == '/';
}

QList<QByteArray> RemovalGuard::MountPointsIn(QByteArrayView table) {
  QList<QByteArray> points;
  for (const platform::MountEntry& entry :
       platform::ParseMountTable(std::string_view(table.data(), static_cast<size_t>(table.size())))) {
    QByteArray point(entry.point.data(), static_cast<qsizetype>(entry.point.size()));
    if (point.startsWith('/') && !point.contains('\0')) points.push_back(std::move(point));
  }
  return points;
}

bool RemovalGuard::IsRealFolder(const QByteArray& location) {
  struct stat st {};
  return ::lstat(location.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemovalGuard::SetUserForTesting(std::optional<uid_t> uid) { TestUser() = uid; }

void RemovalGuard::SetReadHookForTesting(std::function<void()> hook) { ReadHook() = std::move(hook); }

void RemovalGuard::SetMountTableForTesting(std::optional<QByteArray> path) { TestMountTable() = std::move(path); }

// Each place is kept as given and where it really lies. The places of one reading lie in a few folders, the
// home above all, and each folder costs the system a look at every name on its path: it is resolved once.
void RemovalGuard::AddPlace(std::vector<QByteArray>& list, const QByteArray& path) {
  if (!path.startsWith('/')) return;
  const QByteArray place = platform::WithoutTrailingSlashes(path);
  list.push_back(place);
  const qsizetype slash = place.lastIndexOf('/');
  const QByteArray name = place.mid(slash + 1);
  if (slash <= 0 || name == "." || name == "..") {
    if (auto resolved = Resolved(place)) list.push_back(std::move(*resolved));
    return;
  }
  const QByteArray folder = place.left(slash);
  auto known = placeFolders_.constFind(folder);
  if (known == placeFolders_.cend()) known = placeFolders_.insert(folder, Resolved(folder));
  if (!*known) return;
  const QByteArray where = (**known == "/" ? QByteArray() : **known) + '/' + name;
  struct stat st {};
  if (::lstat(where.constData(), &st) != 0) return;
  if (!S_ISLNK(st.st_mode)) {
    list.push_back(where);
  } else if (auto resolved = Resolved(where)) {
    list.push_back(std::move(*resolved));
  }
}

void RemovalGuard::AddPlace(std::vector<QByteArray>& list, const std::optional<platform::FolderItem>& place) {
  if (place) AddPlace(list, place->NativeBytes());
}

RemovalGuard::RemovalGuard(Folders folders, std::function<bool()> stopped)
    : folders_(folders), user_(TestUser().value_or(::getuid())), stopped_(std::move(stopped)) {
  if (ReadHook()) ReadHook()();
  using platform::SpecialFolderKind;
  places_.push_back("/");
  AddPlace(homes_, platform::SpecialFolder(SpecialFolderKind::Home));
  const auto account = Account(user_);
  // The home that the user database names too, whatever $HOME says.
  if (account) AddPlace(homes_, account->home);
  AddUserFolders();
  for (const auto kind : {SpecialFolderKind::Applications, SpecialFolderKind::Preferences,
                          SpecialFolderKind::ApplicationSupport, SpecialFolderKind::Temporary}) {
    AddPlace(places_, platform::SpecialFolder(kind));
  }
  // The documents folder is read from a user-dirs file that can be trusted; without one nothing goes anyway.
  if (userDirsTrusted_) AddPlace(places_, platform::SpecialFolder(SpecialFolderKind::Documents));
  for (const QByteArray& home : std::vector<QByteArray>(homes_)) {
    AddPlace(places_, home);
    for (const char* name : kDefaultUserFolders) AddPlace(places_, home + '/' + name);
    for (const char* name : {"/.config", "/.local/share", "/.cache", "/.local/state", "/.local/bin"}) {
      AddPlace(places_, home + name);
    }
  }
  AddBaseFolders();
  // The mount table names each mount point where it really lies.
  const QByteArray mountTable = TestMountTable().value_or(QByteArrayLiteral("/proc/self/mountinfo"));
  for (QByteArray& point : MountPointsIn(ReadTable(mountTable.constData()))) places_.push_back(std::move(point));
  for (const char* name : {"/media", "/mnt", "/tmp"}) AddPlace(places_, QByteArray(name));
  if (account && !account->name.isEmpty()) {
    removableVolumes_ = "/run/media/" + account->name;
    AddPlace(places_, removableVolumes_);
    AddPlace(places_, "/media/" + account->name);
  }
  AddPlace(enclosing_, platform::HomeTrashFolder());
  // Outside a bundle the program's own folder stands for it.
  auto bundle = platform::OwnBundleFolder();
  if (!bundle) bundle = platform::ExecutableFile().Parent();
  AddPlace(enclosing_, bundle);
  placeFolders_.clear();
}

void RemovalGuard::AddBaseFolders() {
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    AddPlace(places_, VariableFolder(name));
  }
  // Lists of folders apart by ":"; an entry that is not absolute is passed over by their readers too.
  for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
    for (const QByteArray& entry : qgetenv(name).split(':')) AddPlace(places_, entry);
  }
}

void RemovalGuard::AddUserFolders() {
  // The file is read where any of its readers looks for it: under XDG_CONFIG_HOME (relative to the working
  // folder when it is relative, as they take it) and under each home's ".config".
  const std::vector<QByteArray> homes = Distinct(homes_);
  std::vector<QByteArray> files;
  if (const QByteArray config = qgetenv("XDG_CONFIG_HOME"); !config.isEmpty()) files.push_back(config);
  for (const QByteArray& home : homes) files.push_back(home + "/.config");
  for (QByteArray& config : files) config += "/user-dirs.dirs";
  const UserDirsReading reading = ReadUserDirs(Distinct(std::move(files)), homes);
  userDirsTrusted_ = reading.trusted;
  for (const QByteArray& folder : Distinct(reading.folders)) AddPlace(places_, folder);
}

bool RemovalGuard::Covers(const platform::FolderItem& item) const { return Covers(item.NativeBytes()); }

bool RemovalGuard::Covers(const QByteArray& path) const { return !Admit(path); }

// A user-dirs file that cannot be trusted may name any folder, in the home or anywhere else, and the desktop's
// readers still take it: nothing is let go while it stands.
std::optional<QByteArray> RemovalGuard::Admit(const QByteArray& path) const {
  if (!userDirsTrusted_) return std::nullopt;
  return Judge(path);
}

bool RemovalGuard::BarredByUserDirs(const QByteArray& path) const {
  return !userDirsTrusted_ && Judge(path).has_value();
}

std::optional<QByteArray> RemovalGuard::Judge(const QByteArray& path) const {
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  // The system climbs ".." from where a link leads, a tool that folds the text climbs from the link: the
  // item is judged at both locations.
  std::vector<QByteArray> paths{path};
  if (AnyName(path, IsDotName)) paths.push_back(FoldedByText(path));
  std::optional<QByteArray> admitted;
  for (const QByteArray& each : paths) {
    // An item whose folder cannot be resolved cannot be judged, so it is not moved.
    const auto location = Location(each);
    if (!location || CoversLocation(platform::WithoutTrailingSlashes(each)) || CoversLocation(*location))
      return std::nullopt;
    struct stat st {};
    if (::lstat(location->constData(), &st) == 0) {
      if (user_ != 0 && st.st_uid != user_) return std::nullopt;
      if (S_ISLNK(st.st_mode)) {
        const auto target = Resolved(*location);
        if (target && CoversLocation(*target)) return std::nullopt;
      }
    }
    if (!admitted) admitted = location;
  }
  return admitted;
}

std::vector<QByteArray> RemovalGuard::KeptLocations(const QByteArray& path) const {
  std::vector<QByteArray> locations;
  if (auto location = Location(path)) locations.push_back(std::move(*location));
  if (auto target = Resolved(path); target && (locations.empty() || *target != locations.front())) {
    locations.push_back(std::move(*target));
  }
  return locations;
}

// A last name "." or ".." is no link and names a folder above, which is resolved with the rest.
std::optional<QByteArray> RemovalGuard::Location(QByteArray path) const {
  path = platform::WithoutTrailingSlashes(path);
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return std::nullopt;
  const QByteArray name = path.mid(slash + 1);
  if (name.isEmpty()) return QByteArray("/");
  if (name == "." || name == "..") return Resolved(path);
  const auto folder = ResolvedFolder(slash == 0 ? QByteArray("/") : path.left(slash));
  if (!folder) return std::nullopt;
  return *folder == "/" ? "/" + name : *folder + "/" + name;
}

// The path with every link on it followed, as the system walks it, but one name at a time from the folder the
// walk has reached: a path costs what its names cost, however deep, and at most two folders are open at once.
// The walk gives way at each name, and gives up for good once the guard's owner has stopped.
std::optional<QByteArray> RemovalGuard::Resolved(const QByteArray& path) const {
  if (!path.startsWith('/') || path.contains('\0') || abandoned_) return std::nullopt;
  QList<QByteArray> pending;
  PushNames(pending, path);
  QByteArray resolved;  // without its last "/": empty for the root
  OpenFolder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  int links = 0;
  while (folder.Valid() && !pending.isEmpty()) {
    platform::Yield();
    if (stopped_ && stopped_()) {
      abandoned_ = true;
      return std::nullopt;
    }
    const QByteArray name = pending.takeLast();
    if (name == "..") {
      if (resolved.isEmpty()) continue;
      if (!folder.MoveTo(OpenAt(folder.Get(), ".."))) return std::nullopt;
      resolved.truncate(resolved.lastIndexOf('/'));
      continue;
    }
    // A folder on the way is opened at once; only what will not open as one is looked at further.
    const int next = pending.isEmpty() ? -1 : OpenAt(folder.Get(), name.constData());
    struct stat st {};
    if (next < 0 && ::fstatat(folder.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (next < 0 && S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = ::readlinkat(folder.Get(), name.constData(), target, sizeof target);
      if (++links > kMaxLinks || n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return std::nullopt;
      if (target[0] == '/') {
        if (!folder.MoveTo(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return std::nullopt;
        resolved.clear();
      }
      PushNames(pending, QByteArray(target, n));
      continue;
    }
    resolved += '/' + name;
    // Only a folder has names below it.
    if (resolved.size() >= PATH_MAX || (!pending.isEmpty() && !folder.MoveTo(next))) {
      if (next >= 0 && folder.Get() != next) ::close(next);
      return std::nullopt;
    }
  }
  if (!folder.Valid()) return std::nullopt;
  return resolved.isEmpty() ? QByteArray("/") : resolved;
}

std::optional<QByteArray> RemovalGuard::ResolvedFolder(const QByteArray& folder) const {
  if (folders_ == Folders::Fresh) return Resolved(folder);
  if (const auto known = resolvedFolders_.constFind(folder); known != resolvedFolders_.cend()) return *known;
  auto resolved = Resolved(folder);
  if (resolved) resolvedFolders_.insert(folder, *resolved);
  return resolved;
}

bool RemovalGuard::InsideHome(const QByteArray& location) const {
  for (const QByteArray& home : homes_) {
    if (home != "/" && Holds(home, location)) return true;
  }
  return false;
}

bool RemovalGuard::InSystemHierarchy(const QByteArray& location) const {
  if (location == "/tmp") return true;
  const qsizetype end = location.indexOf('/', 1);
  const QByteArrayView top = QByteArrayView(location).sliced(1, (end < 0 ? location.size() : end) - 1);
  if (!IsSystemTop(top) || InsideHome(location)) return false;
  return removableVolumes_.isEmpty() || !Holds(removableVolumes_, location);
}

bool RemovalGuard::CoversLocation(const QByteArray& location) const {
  for (const QByteArray& place : places_) {
    if (location == place || Holds(location, place)) return true;
  }
  for (const QByteArray& place : enclosing_) {
    if (location == place || Holds(location, place) || Holds(place, location)) return true;
  }
  for (const QByteArray& home : homes_) {
    // A hidden item directly in the home folder: the desktop's and the shell's own settings.
    if (home != "/" && Holds(home, location) && location.indexOf('/', home.size() + 1) < 0 &&
        location[home.size() + 1] == '.') {
      return true;
    }
  }
  return InSystemHierarchy(location) || AnyName(location, IsVolumeTrashName);
}
