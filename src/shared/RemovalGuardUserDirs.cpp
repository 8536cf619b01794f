// The user folders that the desktop's readers take the user-dirs file (user-dirs.dirs) to name. Each reader
// takes the file its own way, and a line that any one of them takes names a folder of the user's:
//  - GLib (file managers and most applications): blanks around "=", the value in double quotes up to the
//    line's last quote, so that a comment may follow; "$HOME" at its start; no escapes;
//  - Qt: the text decoded as Qt decodes it (a byte order mark may name its encoding), "XDG_<name>_DIR=" at
//    the very start of a line, then the rest of the line with its outer double quotes taken off when both are
//    there; "$HOME" at its start;
//  - xdg-user-dir, which has the shell source the file: the line's assignments as the shell reads them, with
//    quotes, escapes, comments, "~" and variables ($HOME, ${HOME}, the environment's, the file's own), and
//    what it prints, the value's words joined by one blank.
// The shell's own forms beyond these (readonly, ${X:-...}, globs, if, "." of another file, $(...)) are not
// followed: a line that uses one names no folder here.
// A file that is no regular file, is larger than any real one, or whose values grow past a path's length
// cannot be trusted to name the user's folders; such a file is not read further. The libraries themselves are
// never asked here: they read the file whole and would wait for good on a pipe put in its place, on whichever
// thread asked.

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <algorithm>
#include <mutex>
#include <optional>

#include "shared/RemovalGuard.h"

namespace {

// A value longer than a path can be names no folder; doubling variables reach it within a few lines.
constexpr qsizetype kMaxValueBytes = PATH_MAX;
// What the values of one file may come to together, so that a file of many long values holds no more than
// this in memory.
constexpr qsizetype kMaxValuesBytes = 16 * RemovalGuard::kMaxUserDirsBytes;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
// Any "XDG_<name>_DIR": xdg-user-dir answers for any name, not only the eight the libraries know.
bool IsUserFolderKey(QByteArrayView key) { return key.size() >= 8 && key.startsWith("XDG_") && key.endsWith("_DIR"); }

qsizetype SkipBlanks(QByteArrayView line, qsizetype i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

// One reading of the file's text by all three readers.
struct Reading {
  const std::vector<QByteArray>& homes;
  QList<QByteArray> folders;
  QHash<QByteArray, QByteArray> variables;  // the file's own, as the shell has them after each line
  // The environment's variables that the file's values used, as they were: the same text reads the same
  // only while they stay.
  std::vector<std::pair<QByteArray, QByteArray>> environment;
  qsizetype budget = kMaxValuesBytes;
  bool untrusted = false;

  // Whether a value of this length may still be taken; past that, the whole file is not trusted.
  bool Fits(qsizetype length) {
    if (length > kMaxValueBytes) untrusted = true;
    return !untrusted;
  }

  // Counts a value against what the file's values may come to together.
  void Spend(qsizetype length) {
    budget -= length;
    if (budget < 0) untrusted = true;
  }

  void Add(QByteArray folder) {
    Spend(folder.size());
    if (Fits(folder.size())) folders.push_back(std::move(folder));
  }

  QByteArray Variable(const QByteArray& name) {
    if (const auto own = variables.constFind(name); own != variables.cend()) return *own;
    QByteArray value = qgetenv(name.constData());
    environment.emplace_back(name, value);
    return value;
  }
};

// A value as the libraries take it: "$HOME<rest>" once for each name of the home, anything else as it stands.
void AddUnderHome(QByteArrayView value, Reading& reading) {
  if (!value.startsWith("$HOME")) {
    reading.Add(value.toByteArray());
    return;
  }
  const QByteArray rest = value.sliced(5).toByteArray();
  for (const QByteArray& home : reading.homes) {
    reading.Add(home + rest);
    // GLib builds the path from the two parts, so that "$HOMEx" is a folder in the home as well.
    if (!rest.isEmpty() && rest.front() != '/') reading.Add(home + '/' + rest);
  }
}

void ReadAsGLib(QByteArrayView line, Reading& reading) {
  qsizetype i = SkipBlanks(line, 0);
  const qsizetype start = i;
  while (i < line.size() && IsNameChar(line[i])) ++i;
  if (!IsUserFolderKey(line.sliced(start, i - start))) return;
  i = SkipBlanks(line, i);
  if (i >= line.size() || line[i] != '=') return;
  i = SkipBlanks(line, i + 1);
  if (i >= line.size() || line[i] != '"') return;
  const QByteArrayView quoted = line.sliced(i + 1);
  const qsizetype end = quoted.lastIndexOf('"');
  if (end >= 0) AddUnderHome(quoted.first(end), reading);
  // GLib reads the text as a string, which ends at a NUL byte; the line is read up to it as well.
  if (const qsizetype nul = line.indexOf('\0'); nul >= 0) ReadAsGLib(line.first(nul), reading);
}

// The shell's word that begins at `i`, up to a blank, a line's end or an operator outside quotes; `i` is left
// after it. Quotes may run over lines, and a backslash before a line's end joins the lines. None when the
// shell would have to run something for it ($(...), `...`), its quotes do not close, or it grows longer than a
// path. A word that is only passed over (`keep` false) is not built, and may be of any length.
std::optional<QByteArray> ShellWord(QByteArrayView text, qsizetype& i, Reading& reading, bool keep = true) {
  QByteArray word;
  const qsizetype n = text.size();
  const auto ends = [&](qsizetype at) { return at >= n || QByteArrayView(" \t\n;&|<>()").contains(text[at]); };
  const auto take = [&](QByteArrayView part) {
    if (keep) word += part;
  };
  if (i < n && text[i] == '~' && (ends(i + 1) || text[i + 1] == '/')) {
    if (keep) word += reading.Variable("HOME");
    ++i;
  }
  bool quoted = false;
  while (i < n && (quoted || !ends(i)) && reading.Fits(word.size())) {
    const char c = text[i];
    if (c == '`') return std::nullopt;
    if (c == '"') {
      quoted = !quoted;
      ++i;
    } else if (c == '\\' && i + 1 < n && text[i + 1] == '\n') {
      i += 2;
    } else if (c == '\\') {
      // Outside quotes it keeps any character as it is; inside, only these.
      if (i + 1 < n && (!quoted || QByteArrayView("$`\"\\").contains(text[i + 1]))) ++i;
      if (i < n) take(text.sliced(i, 1));
      ++i;
    } else if (c == '\'' && !quoted) {
      const qsizetype close = text.indexOf('\'', i + 1);
      if (close < 0) return std::nullopt;
      take(text.sliced(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '$' && i + 1 < n && text[i + 1] == '{') {
      const qsizetype close = text.indexOf('}', i + 2);
      if (close < 0) return std::nullopt;
      const QByteArrayView name = text.sliced(i + 2, close - i - 2);
      // "${NAME:-default}" and the like are not followed.
      if (name.isEmpty() || !IsNameStart(name.front()) ||
          !std::all_of(name.begin(), name.end(), [](char ch) { return IsNameChar(ch); })) {
        return std::nullopt;
      }
      if (keep) word += reading.Variable(name.toByteArray());
      i = close + 1;
    } else if (c == '$' && i + 1 < n && IsNameStart(text[i + 1])) {
      qsizetype end = i + 1;
      while (end < n && IsNameChar(text[end])) ++end;
      if (keep) word += reading.Variable(text.sliced(i + 1, end - i - 1).toByteArray());
      i = end;
    } else if (c == '$' && i + 1 < n && QByteArrayView("(0123456789$?!#*@-").contains(text[i + 1])) {
      return std::nullopt;  // $(...), $1, $$ and the like
    } else {
      take(text.sliced(i, 1));
      ++i;
    }
  }
  if (quoted || !reading.Fits(word.size())) return std::nullopt;
  return word;
}

bool IsSeparator(char c) { return c == ';' || c == '&' || c == '|' || c == '\n'; }
bool IsRedirection(char c) { return c == '<' || c == '>'; }

// The text as the shell runs it: commands of assignments ("export" before them) and ":" with its words, apart
// by ";", "&", "|" or a line's end, up to a comment or anything else on a line. The shell drops NUL bytes as it
// reads. Each assignment is noted for the commands after it.
void ReadAsShell(QByteArrayView text, Reading& reading) {
  QByteArray script = text.toByteArray();
  script.removeIf([](char c) { return c == '\0'; });
  const qsizetype n = script.size();
  qsizetype i = 0;
  const auto skipLine = [&] {
    while (i < n && script[i] != '\n') ++i;
  };
  const auto skipBlanks = [&] {
    while (i < n && (IsBlank(script[i]) || (script[i] == '\\' && i + 1 < n && script[i + 1] == '\n'))) {
      i += IsBlank(script[i]) ? 1 : 2;
    }
  };
  while (i < n && !reading.untrusted) {
    skipBlanks();
    if (i >= n) return;
    if (IsSeparator(script[i])) {
      ++i;
      continue;
    }
    if (script[i] == ':' &&
        (i + 1 >= n || IsBlank(script[i + 1]) || IsSeparator(script[i + 1]) || IsRedirection(script[i + 1]))) {
      // ":" does nothing with its words, which the shell reads all the same.
      ++i;
      while (true) {
        skipBlanks();
        if (i >= n || IsSeparator(script[i])) break;
        if (IsRedirection(script[i])) {
          // A redirection's file is read as one more word.
          ++i;
          continue;
        }
        // A parenthesis is nothing this reading follows.
        const qsizetype before = i;
        if (script[i] == '#' || !ShellWord(script, i, reading, false) || i == before) {
          skipLine();
          break;
        }
      }
      continue;
    }
    if (IsRedirection(script[i])) {
      // A redirection of the command before: its file's name is passed over.
      while (i < n && IsRedirection(script[i])) ++i;
      skipBlanks();
      const qsizetype before = i;
      if (!ShellWord(script, i, reading, false) || i == before) skipLine();
      continue;
    }
    if (!IsNameStart(script[i])) {
      skipLine();
      continue;
    }
    const qsizetype start = i;
    while (i < n && IsNameChar(script[i])) ++i;
    const QByteArray name = script.sliced(start, i - start);
    if (name == "export" && i < n && IsBlank(script[i])) continue;
    if (i >= n || script[i] != '=') {
      skipLine();
      continue;
    }
    ++i;
    const auto value = ShellWord(script, i, reading);
    if (!value) {
      skipLine();
      continue;
    }
    reading.Spend(value->size());
    if (IsUserFolderKey(name)) {
      reading.Add(*value);
      // What xdg-user-dir prints: the shell splits the value into words, which echo joins by one blank.
      reading.Add(value->simplified());
    }
    if (reading.untrusted) return;
    reading.variables.insert(name, *value);
  }
}

void ReadText(QByteArrayView text, Reading& reading) {
  if (text.size() > RemovalGuard::kMaxUserDirsBytes) reading.untrusted = true;
  qsizetype start = 0;
  while (start < text.size() && !reading.untrusted) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    ReadAsGLib(text.sliced(start, end - start), reading);
    start = end + 1;
  }
  if (!reading.untrusted) ReadAsShell(text, reading);
  // Qt reads the text whole, in the encoding that a byte order mark may name.
  if (!reading.untrusted) {
    for (auto& [name, folder] : platform::UserDirsAsQt(text)) reading.Add(std::move(folder));
  }
}

// Which file a path names and how it stands; a file that is not there, or cannot be looked at, is no file
// to its readers either. The change time comes along: a write that keeps the size and puts the old
// modification time back still moves it.
struct FileState {
  bool present = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileState& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return present == other.present && regular == other.regular && device == other.device && inode == other.inode &&
           size == other.size && same(modified, other.modified) && same(changed, other.changed);
  }
};

FileState StateOf(const struct stat& st) {
  return FileState{true, S_ISREG(st.st_mode), st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

FileState StateAt(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 ? StateOf(st) : FileState{};
}

// A file changed twice within one tick of the file system's clock keeps its times, and one just changed may
// change again unseen: what was read of it is kept only once it has stood for a while. Any change moves the
// change time, which no one can set back.
bool HasSettled(const FileState& state) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return state.changed.tv_sec + 2 < now.tv_sec;
}

struct FileReading {
  FileState state;
  std::vector<QByteArray> homes;
  std::vector<std::pair<QByteArray, QByteArray>> environment;
  bool trusted = true;
  QList<QByteArray> folders;

  bool StillHolds(const FileState& now, const std::vector<QByteArray>& nowHomes) const {
    if (!(state == now) || homes != nowHomes) return false;
    return std::all_of(environment.begin(), environment.end(),
                       [](const auto& variable) { return qgetenv(variable.first.constData()) == variable.second; });
  }
};

// Reads the file at `path` as its readers would, without waiting on a pipe or reading past what a real
// file holds. A link is followed, as every reader follows it, but only to a regular file.
FileReading ReadFile(const QByteArray& path, const FileState& state, const std::vector<QByteArray>& homes) {
  FileReading result{state, homes, {}, true, {}};
  if (!state.present) return result;
  struct stat st {};
  const auto text = platform::ReadUserDirsFile(path, &st);
  if (!text) {
    result.trusted = false;
    return result;
  }
  if (st.st_ino != 0) result.state = StateOf(st);
  Reading reading{homes, {}, {}, {}};
  ReadText(*text, reading);
  result.trusted = !reading.untrusted;
  if (result.trusted) result.folders = std::move(reading.folders);
  result.environment = std::move(reading.environment);
  return result;
}

std::mutex gReadingsMutex;
QHash<QByteArray, FileReading> gFileReadings;

}  // namespace

std::optional<QList<QByteArray>> RemovalGuard::UserDirsFolders(QByteArrayView text,
                                                               const std::vector<QByteArray>& homes) {
  Reading reading{homes, {}, {}, {}};
  ReadText(text, reading);
  if (reading.untrusted) return std::nullopt;
  return std::move(reading.folders);
}

RemovalGuard::UserDirsReading RemovalGuard::ReadUserDirs(const std::vector<QByteArray>& paths,
                                                         const std::vector<QByteArray>& homes) {
  // GLib reads the file under the configuration folder it found when first asked, whatever the environment
  // says now.
  std::vector<QByteArray> files = paths;
  if (const gchar* config = g_get_user_config_dir(); config != nullptr && config[0] == '/') {
    const QByteArray glibFile = QByteArray(config) + "/user-dirs.dirs";
    if (std::find(files.begin(), files.end(), glibFile) == files.end()) files.push_back(glibFile);
  }
  // GLib puts its own home before "$HOME", the one it found when first asked.
  std::vector<QByteArray> readerHomes = homes;
  if (const gchar* home = g_get_home_dir(); home != nullptr && home[0] == '/') {
    if (std::find(homes.begin(), homes.end(), QByteArray(home)) == homes.end()) readerHomes.emplace_back(home);
  }
  UserDirsReading result;
  const std::lock_guard<std::mutex> lock(gReadingsMutex);
  for (const QByteArray& path : files) {
    const FileState state = StateAt(path);
    const auto known = gFileReadings.constFind(path);
    FileReading reading = known != gFileReadings.cend() && known->StillHolds(state, readerHomes)
                              ? *known
                              : ReadFile(path, state, readerHomes);
    if (HasSettled(reading.state)) {
      gFileReadings.insert(path, reading);
    } else {
      gFileReadings.remove(path);
    }
    result.trusted = result.trusted && reading.trusted;
    result.folders += reading.folders;
  }
  if (!result.trusted) return UserDirsReading{false, {}};
  return result;
}

QList<QByteArray> RemovalGuard::LibraryUserFolders() {
  QList<QByteArray> folders;
  for (const auto location :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
        QStandardPaths::PublicShareLocation, QStandardPaths::TemplatesLocation}) {
    folders.push_back(QFile::encodeName(QStandardPaths::writableLocation(location)));
  }
  // GLib keeps what it read for the process; it reads the file again here. A folder it answered before may be
  // freed by the reading, so no two threads ask at once.
  static std::mutex glib;
  const std::lock_guard<std::mutex> lock(glib);
  g_reload_user_special_dirs_cache();
  for (int directory = 0; directory < G_USER_N_DIRECTORIES; ++directory) {
    const gchar* folder = g_get_user_special_dir(static_cast<GUserDirectory>(directory));
    folders.push_back(folder != nullptr ? QByteArray(folder) : QByteArray());
  }
  return folders;
}
