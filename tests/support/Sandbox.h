#pragma once

// What every test, benchmark and fuzzer fixture stands on to keep to a folder of its own: a fresh temporary
// folder that is removed whole at the end, and environment variables that are put back as they were. A folder
// that cannot be made stops the process: a fixture path would otherwise start from "" and point at "/home" or
// the current folder. Header-only and free of the test framework, so that the benchmarks and fuzzers use it too.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

namespace sandbox_detail {

// A folder entered on the way down: which it is, its name in the folder above, the folders in it still to be
// emptied, and whether everything tried in it went.
struct Level {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  std::vector<std::string> folders;
  bool whole = true;
};

// Opens the named folder, never through a link, after opening it up (a test may have left it unreadable or
// unwritable), notes which it is and removes what unlink takes in it: files and links. What unlink refused as a
// folder is kept in `level` to enter later. Answers the open folder, or -1.
inline int Enter(int parent, const char* name, Level& level) {
  ::fchmodat(parent, name, S_IRWXU, 0);
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat status {};
  const int listing = ::fstat(folder, &status) == 0 ? ::dup(folder) : -1;
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) ::close(listing);
    ::close(folder);
    return -1;
  }
  level.device = status.st_dev;
  level.inode = status.st_ino;
  while (const dirent* entry = ::readdir(entries)) {
    const char* child = entry->d_name;
    if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
    if (::unlinkat(folder, child, 0) == 0) continue;
    if (errno == EISDIR) {
      level.folders.emplace_back(child);
    } else {
      level.whole = false;
    }
  }
  ::closedir(entries);
  return folder;
}

}  // namespace sandbox_detail

// Removes the folder and everything in it, on the names' own bytes, so that a name that is not UTF-8 goes too;
// a folder that a test left unreadable or unwritable is opened up first; a link is removed, never followed.
// However deep the tree, no more than three folders are open at once: a folder is left for the one above
// through "..", and only when that is the folder it was entered from, so a tree moved meanwhile is left as it is.
// Answers whether all of it went.
inline bool RemoveTree(const QByteArray& path) {
  using sandbox_detail::Level;
  struct stat status {};
  if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  std::vector<Level> levels(1);
  int folder = sandbox_detail::Enter(AT_FDCWD, path.constData(), levels.back());
  if (folder < 0) return false;
  while (true) {
    if (!levels.back().folders.empty()) {
      Level inner;
      inner.name = std::move(levels.back().folders.back());
      levels.back().folders.pop_back();
      const int next = sandbox_detail::Enter(folder, inner.name.c_str(), inner);
      if (next < 0) {
        levels.back().whole = false;
        continue;
      }
      ::close(folder);
      folder = next;
      levels.push_back(std::move(inner));
      continue;
    }
    if (levels.size() == 1) break;
    const Level done = std::move(levels.back());
    levels.pop_back();
    const int outer = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = outer;
    struct stat above {};
    if (outer < 0 || ::fstat(outer, &above) != 0 || above.st_dev != levels.back().device ||
        above.st_ino != levels.back().inode) {
      if (outer >= 0) ::close(outer);
      return false;
    }
    levels.back().whole = ::unlinkat(folder, done.name.c_str(), AT_REMOVEDIR) == 0 && done.whole && levels.back().whole;
  }
  ::close(folder);
  return ::rmdir(path.constData()) == 0 && levels.back().whole;
}

// The temporary folders that exist now, so that a run that stops leaves none of them behind.
inline std::vector<QByteArray>& LiveFolders() {
  static std::vector<QByteArray> folders;
  return folders;
}

// Ends the process at once with the message: a fixture without its folder has nowhere safe to work, and
// nothing it would go on to make may land elsewhere. The temporary folders made so far go; nothing else runs
// on the way out.
[[noreturn]] inline void StopRun(const QByteArray& message) {
  std::fprintf(stderr, "%s\n", message.constData());
  std::fflush(stderr);
  for (const QByteArray& folder : LiveFolders()) RemoveTree(folder);
  std::_Exit(1);
}

// A fresh folder in the temporary folder (TMPDIR, else /tmp), "<prefix>-XXXXXX", removed whole at the end.
class TempFolder {
 public:
  explicit TempFolder(const QString& prefix) {
    // Qt answers no temporary folder at all for a TMPDIR that does not exist.
    const QByteArray base = QFile::encodeName(QDir::tempPath());
    QByteArray pattern = base + '/' + QFile::encodeName(prefix) + "-XXXXXX";
    if (base.isEmpty() || ::mkdtemp(pattern.data()) == nullptr) {
      const QByteArray wanted = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
      StopRun("cannot make a temporary folder in \"" + wanted +
              "\": " + (base.isEmpty() ? QByteArray("no such folder") : QByteArray(std::strerror(errno))) +
              "; the run stops here");
    }
    path_ = pattern;
    LiveFolders().push_back(path_);
  }
  ~TempFolder() {
    RemoveTree(path_);
    std::erase(LiveFolders(), path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  QString Path() const { return QFile::decodeName(path_); }
  const QByteArray& NativePath() const { return path_; }

 private:
  QByteArray path_;
};

// An environment variable set, or unset, for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
    if (value) {
      qputenv(name_, *value);
    } else {
      qunsetenv(name_);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, saved_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

// Several variables set for the life of the object and put back in the reverse order.
class ScopedEnvs {
 public:
  explicit ScopedEnvs(const std::vector<std::pair<const char*, QString>>& values) {
    for (const auto& [name, value] : values) saved_.emplace_back(name, QFile::encodeName(value));
  }
  ~ScopedEnvs() {
    while (!saved_.empty()) saved_.pop_back();
  }
  ScopedEnvs(const ScopedEnvs&) = delete;
  ScopedEnvs& operator=(const ScopedEnvs&) = delete;

 private:
  std::deque<ScopedEnv> saved_;
};

// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at the home folder and its usual places, and TMPDIR at `tmp`,
// for the life of the object. Every folder must lie in a fixture's own temporary folder: an empty path stops
// the run.
class ScopedHomeEnv {
 public:
  ScopedHomeEnv(const QString& home, const QString& tmp) : envs_(Values(home, tmp)) {}

 private:
  static std::vector<std::pair<const char*, QString>> Values(const QString& home, const QString& tmp) {
    if (!home.startsWith(QLatin1Char('/')) || !tmp.startsWith(QLatin1Char('/')) || home == QStringLiteral("/home")) {
      StopRun("a fixture's home must lie in its own temporary folder, not \"" + QFile::encodeName(home) + "\"");
    }
    return {{"HOME", home},
            {"TMPDIR", tmp},
            {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
            {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")}};
  }

  ScopedEnvs envs_;
};

// A home of a fixture's own: "home", with its .local/share and .config, and "tmp" in a fresh temporary folder
// that goes whole at the end. The environment points into it only while what Enter answers lives.
class HomeFolder {
 public:
  explicit HomeFolder(const QString& prefix) : dir_(prefix) {
    for (const QString& folder : {Path() + QStringLiteral("/.local/share"), Path() + QStringLiteral("/.config"), Tmp()})
      QDir().mkpath(folder);
  }
  // The folder that holds "home" and "tmp".
  const QByteArray& NativeRoot() const { return dir_.NativePath(); }
  QString Path() const { return dir_.Path() + QStringLiteral("/home"); }
  QString Tmp() const { return dir_.Path() + QStringLiteral("/tmp"); }
  // HOME, TMPDIR and the XDG folders point into it while the answer lives.
  ScopedHomeEnv Enter() const { return {Path(), Tmp()}; }

 private:
  TempFolder dir_;
};

// A home of the process's own for all its life: HOME and the XDG folders, and TMPDIR when asked, point into a
// fresh temporary folder, so that nothing the program or Qt writes on the way (a dialog's settings, a toolbar's
// saved layout, a Trash, a font cache) reaches the home of whoever runs it.
class ProcessHome {
 public:
  ProcessHome(const QString& prefix, bool ownTmp) : dir_(prefix), envs_(Values(dir_.Path(), ownTmp)) {
    for (const auto& [name, path] : Values(dir_.Path(), ownTmp)) QDir().mkpath(path);
    ::chmod((dir_.NativePath() + "/runtime").constData(), 0700);
  }
  QString Home() const { return dir_.Path() + QStringLiteral("/home"); }

 private:
  static std::vector<std::pair<const char*, QString>> Values(const QString& root, bool ownTmp) {
    const QString home = root + QStringLiteral("/home");
    std::vector<std::pair<const char*, QString>> values = {{"HOME", home},
                                                           {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
                                                           {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
                                                           {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
                                                           {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
                                                           {"XDG_RUNTIME_DIR", root + QStringLiteral("/runtime")}};
    if (ownTmp) values.emplace_back("TMPDIR", root + QStringLiteral("/tmp"));
    return values;
  }

  // Made first and removed last.
  TempFolder dir_;
  ScopedEnvs envs_;
};

}  // namespace testing_support
